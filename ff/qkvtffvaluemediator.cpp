// Value mediator: line-edit binding, keystroke checks, write-back and refresh of a value node.
#include "ff/qkvtffvaluemediator.h"

#include "ff/qkvtfffile.h"
#include "ff/qkvtffnode.h"
#include "ff/qkvtffvalue.h"

#include <QBrush>
#include <QLineEdit>
#include <QPalette>

namespace {

// What a new mediator's validator checks until it has a target: free text.
constexpr int default_type = 1;
constexpr int default_mode = 1;
constexpr unsigned default_length = 4;

} // namespace

// The connection is made once, on the mediator's own target_ member, and needs qOverload because
// the reference also has a formatChanged without a path, which could not drive watchFormat.
QKVTffValueMediator::QKVTffValueMediator(QObject *parent)
    : QKVTffMediator(parent), validator_(nullptr, default_type, default_mode, default_length)
{
    connect(&target_, qOverload<const char *>(&QKVTffXNode::formatChanged), this,
            &QKVTffValueMediator::watchFormat);
}

QKVTffValueMediator::~QKVTffValueMediator() = default;

QKVTffValueMediator *QKVTffValueMediator::build(QObject *parent, QKVTffXNode &target, QObject *lineEdit)
{
    auto *mediator = new QKVTffValueMediator(parent);
    // The target goes first because setTarget also sets up the validator, whose type updateWidget
    // then reads to choose alignment and cursor position.
    mediator->setTarget(&target);
    mediator->setWidget(lineEdit);
    mediator->updateWidget();
    return mediator;
}

QKVTffValueMediator *QKVTffValueMediator::create(QObject *parent, QKVTffNode *node, QObject *lineEdit)
{
    if (parent == nullptr)
        return nullptr;
    QKVTffXNode target;
    // A null node does not stop the build: the reference then simply stays without owner and path.
    if (node != nullptr)
        target.assign(node->fileNode(), node->pathWithoutLastIndex());
    return build(parent, target, lineEdit);
}

QKVTffValueMediator *QKVTffValueMediator::create(QObject *parent, QKVTffNode *owner, const char *path,
                                                 QObject *lineEdit)
{
    if (parent == nullptr || owner == nullptr || path == nullptr || lineEdit == nullptr)
        return nullptr;
    QByteArray stripped(path);
    QKVTffXNode target;
    // The path is kept in the stripped form because QKVTffXNode::resolve compares it with the
    // stripped path of the cached node; an unstripped one could fail that test and drop a node
    // that has not moved.
    target.assign(owner, QKVTff::stripLastIndex(stripped));
    return build(parent, target, lineEdit);
}

QLineEdit *QKVTffValueMediator::lineEdit() const
{
    return lineEdit_;
}

QKVTffNode *QKVTffValueMediator::targetNode()
{
    if (target_.node() == nullptr || target_.needsRecheck())
        return target_.resolve();
    return target_.node();
}

// Asks targetNode first, since target_.value() just reads the cache and may be out of date until
// the reference is resolved. The result is "null" without a node and "void" for a node that is not
// a value.
QString QKVTffValueMediator::targetText()
{
    QKVTffNode *node = targetNode();
    if (node == nullptr)
        return QStringLiteral("null");
    if (QKVTffValue *value = target_.value())
        return value->text();
    return QStringLiteral("void");
}

// Expects a bound line edit, so callers test lineEdit_ before they come here. QLineEdit::setText
// does not emit textEdited, so text set this way does not run through checkInput.
void QKVTffValueMediator::showText(const QString &text)
{
    lineEdit_->setText(text);
    lastAccepted_ = text;
}

void QKVTffValueMediator::setTarget(QKVTffXNode *source)
{
    // Starts from the defaults so that nothing of an earlier target's settings survives when the
    // new one is null, has no value or has a value without a validator. The settings are copied
    // into validator_, and the value's own validator is left as it is.
    int type = default_type;
    int mode = default_mode;
    unsigned length = default_length;
    if (source != nullptr) {
        if (source->node() == nullptr || source->needsRecheck())
            source->resolve();
        if (QKVTffValue *value = source->value()) {
            if (const QKVTffValidator *own = value->validator()) {
                type = own->type();
                mode = own->mode();
                length = own->length();
            }
        }
    }
    validator_.setType(type);
    validator_.setMode(mode);
    validator_.setLength(length);
    QKVTffMediator::setTarget(source);
}

void QKVTffValueMediator::setWidget(QObject *widget)
{
    // A widget that is not a line edit becomes null here, which unbinds the current one.
    auto *edit = qobject_cast<QLineEdit *>(widget);
    if (edit == lineEdit_)
        return;
    if (lineEdit_ != nullptr) {
        disconnect(lineEdit_, nullptr, this, nullptr);
        disconnect(this, nullptr, lineEdit_, nullptr);
    }
    lineEdit_ = edit;
    if (edit != nullptr) {
        // editingFinished comes on Return or loss of focus and starts the write-back; textEdited
        // comes with changes made by the user, not with setText.
        connect(edit, &QLineEdit::editingFinished, this, &QKVTffValueMediator::changeFormat);
        connect(edit, &QLineEdit::textEdited, this, &QKVTffValueMediator::checkInput);
    }
}

void QKVTffValueMediator::updateWidget()
{
    if (lineEdit_ == nullptr)
        return;
    const bool text = validator_.type() == TypeText;
    lineEdit_->setAlignment(text ? Qt::AlignLeft : Qt::AlignRight);
    QKVTffNode *node = targetNode();
    // Editing needs an existing node whose access has the bit of value 2 set: access 3 enables the
    // line edit, access 1 disables it.
    lineEdit_->setEnabled(node != nullptr && (node->access() & 2) != 0);
    showText(targetText());
    lineEdit_->setCursorPosition(text ? 0 : static_cast<int>(lineEdit_->text().size()));
}

void QKVTffValueMediator::checkInput(const QString &text)
{
    if (lineEdit_ == nullptr)
        return;
    // validate takes its arguments by reference and may change them, so it gets a copy.
    QString copy = text;
    int position = 0;
    // Intermediate counts as accepted too, so a half-typed entry can stand. If "12" was accepted
    // and "12x" is Invalid, the line edit goes back to "12".
    if (validator_.validate(copy, position) != QValidator::Invalid)
        lastAccepted_ = lineEdit_->text();
    else
        lineEdit_->setText(lastAccepted_);
    setModified(true);
}

void QKVTffValueMediator::changeFormat()
{
    if (lineEdit_ == nullptr)
        return;
    // Only an edit goes back into the node: the shown text may be a rounded form of the value.
    if (modified_) {
        // Called for its effect on target_: it refreshes the cached value that the next line
        // reads.
        targetNode();
        if (QKVTffValue *value = target_.value())
            value->setText(lineEdit_->text());
    }
    // The text is read back from the node, because the value may show what it stored differently
    // from what was typed. An equal text is not set again, as setText would move the cursor.
    const QString shown = targetText();
    if (shown != lineEdit_->text())
        showText(shown);
    setModified(false);
}

void QKVTffValueMediator::watchFormat(const char *path)
{
    if (lineEdit_ == nullptr || !QKVTff::isPathPrefix(path, target_.path().constData()))
        return;
    // setText puts the cursor at the end, so its position is saved first and restored after the
    // refresh.
    const int cursor = lineEdit_->cursorPosition();
    showText(targetText());
    lineEdit_->setCursorPosition(cursor);
}

bool QKVTffValueMediator::setModified(bool modified)
{
    const bool changed = QKVTffMediator::setModified(modified);
    // The palette is touched just when the flag really changes, so further keystrokes in the same
    // edit do not set it again. Red marks text not yet written back, black the settled state.
    if (changed && lineEdit_ != nullptr) {
        QPalette palette = lineEdit_->palette();
        palette.setBrush(QPalette::Active, QPalette::Text, QBrush(modified ? Qt::red : Qt::black));
        lineEdit_->setPalette(palette);
    }
    return changed;
}
