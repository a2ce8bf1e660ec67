// Log view: the line model, whole-line scrolling, the step-by-step search, painting and the text export.
#include "framework/qkvtlogview.h"

#include "framework/settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringConverter>
#include <QTextStream>

#include <cmath>

namespace {

// How long a clicked or found message stays in the status label before the range message returns.
constexpr int messageDelayMs = 3000;
// The log is read as a table of fixed-width columns.
constexpr int logFontPointSize = 10;

// saveText reads this key before its dialog and writes it afterwards, so the next save starts in
// the directory chosen last.
const QString textDirectoryKey = QStringLiteral("/directory/text");

} // namespace

QKVTLogView::QKVTLogView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    messageTimer_.setSingleShot(true);
    messageTimer_.setInterval(messageDelayMs);
    connect(&messageTimer_, &QTimer::timeout, this, &QKVTLogView::showLineRange);

    QFont font(QStringLiteral("Courier"), logFontPointSize, QFont::Normal, false);
    // Where no Courier is installed the platform still picks a fixed-pitch face.
    font.setStyleHint(QFont::TypeWriter);
    // Set on the viewport because line height, text widths and painting all take their metrics
    // from the viewport's font.
    viewport()->setFont(font);
}

void QKVTLogView::attachControls(QPushButton *clearButton, QPushButton *saveButton, QPushButton *findButton,
                                 QLineEdit *findEdit, QLabel *statusLabel, const QString &saveCaption)
{
    // Without this, attaching the same button twice would run its slot twice per click.
    detachControls();
    clearButton_ = clearButton;
    saveButton_ = saveButton;
    findButton_ = findButton;
    findEdit_ = findEdit;
    statusLabel_ = statusLabel;
    saveCaption_ = saveCaption;
    if (clearButton_ != nullptr)
        connect(clearButton_, &QPushButton::clicked, this, &QKVTLogView::clearText);
    if (saveButton_ != nullptr)
        connect(saveButton_, &QPushButton::clicked, this, &QKVTLogView::saveText);
    if (findButton_ != nullptr)
        connect(findButton_, &QPushButton::clicked, this, qOverload<>(&QKVTLogView::findExpression));
    if (findEdit_ != nullptr)
        connect(findEdit_, &QLineEdit::textChanged, this, &QKVTLogView::updateFindButton);
}

void QKVTLogView::detachControls()
{
    const QObject *senders[] = {clearButton_, saveButton_, findButton_, findEdit_};
    for (const QObject *sender : senders) {
        // The null signal and null slot drop every connection from this control to the view, while
        // its connections to other receivers stay.
        if (sender != nullptr)
            disconnect(sender, nullptr, this, nullptr);
    }
    clearButton_ = nullptr;
    saveButton_ = nullptr;
    findButton_ = nullptr;
    findEdit_ = nullptr;
    statusLabel_ = nullptr;
}

int QKVTLogView::lineSpacing() const
{
    return QFontMetrics(viewport()->font()).lineSpacing();
}

int QKVTLogView::visibleLineCount() const
{
    // The horizontal scroll bar's height counts whether or not it is shown, so the count cannot flicker.
    return (maximumViewportSize().height() - horizontalScrollBar()->geometry().height()) / lineSpacing();
}

int QKVTLogView::availableWidth() const
{
    return maximumViewportSize().width() - verticalScrollBar()->geometry().width();
}

int QKVTLogView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

int QKVTLogView::lastVisibleLine() const
{
    const int last = firstVisibleLine() + visibleLineCount() - 1;
    return last < lineCount() ? last : lineCount() - 1;
}

void QKVTLogView::updateScrollRanges()
{
    const int visible = visibleLineCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, lineCount() > visible ? lineCount() - visible : 0);
    // A page leaves one line of overlap for the reader, and the step stays at least 1 in a very
    // low window.
    vertical->setPageStep(visible > 1 ? visible - 1 : 1);
    showLineRange();
    emit lineRangeChanged();
    // Done after the vertical range is set, since a shorter log can move the first visible line
    // and so change which lines are measured.
    updateHorizontalRange();
}

void QKVTLogView::updateHorizontalRange()
{
    // Only the visible lines count, so the horizontal range follows vertical scrolling.
    const QFontMetrics metrics(viewport()->font());
    int widest = 0;
    const int last = lastVisibleLine();
    for (int i = firstVisibleLine(); i <= last; ++i)
        widest = qMax(widest, metrics.horizontalAdvance(lines_.at(i)));
    const int available = availableWidth();
    horizontalScrollBar()->setRange(0, widest > available ? widest - available : 0);
}

// Without appendText the whole content is replaced. Without refreshView only the lines change, and
// scroll ranges, search position and display stay as they were until a call that refreshes.
void QKVTLogView::insertText(const QString &text, int mode)
{
    // Splitting an empty text would give one empty line; the empty list lets clearText leave no
    // lines at all.
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (mode & appendText) {
        if (!lines_.isEmpty() && !parts.isEmpty()) {
            // The first part continues the last line: "a", "b" plus "c\nd" becomes "a", "bc", "d".
            lines_.last() += parts.first();
            for (qsizetype i = 1; i < parts.size(); ++i)
                lines_.append(parts.at(i));
        } else if (lines_.isEmpty()) {
            lines_ = parts;
        }
        // The empty line stays open for the next append. On an empty log, adding "x" and then "y"
        // this way gives "x", "y" and an empty line, which counts as a line.
        if (mode & openNewLine)
            lines_.append(QString());
    } else {
        lines_ = parts;
    }

    if (mode & refreshView) {
        updateScrollRanges();
        // The old match position may not fit the new text, so the search restarts at the top and
        // nothing is painted as found.
        currentLine_ = 0;
        matchPosition_ = 0;
        matchLength_ = 0;
        // At once: messages must show while a long operation holds the GUI thread.
        viewport()->repaint();
        showLineRange();
        emit lineRangeChanged();
    }
}

void QKVTLogView::ensureLineVisible(int line)
{
    if (line < 0 || line >= lineCount())
        return;
    const int first = firstVisibleLine();
    const int visible = visibleLineCount();
    if (line < first)
        verticalScrollBar()->setValue(line);
    else if (first + visible - 1 < line)
        verticalScrollBar()->setValue(line - visible + 1);
}

// Each call looks for one match and keeps its line, position and length, so the next call goes on
// behind it. A changed pattern also continues from there.
void QKVTLogView::findExpression(const QString &text)
{
    if (text != expression_.pattern())
        expression_ = QRegularExpression(text);

    // Kept for the failure report, because the loop moves currentLine_ on.
    const int start = currentLine_;
    bool found = false;
    // A pattern that does not compile finds nothing, and Qt would warn once per line tried.
    if (expression_.isValid()) {
        while (currentLine_ >= 0 && currentLine_ < lineCount()) {
            // The caret still anchors at the start of the line when the search resumes inside it.
            const QRegularExpressionMatch match =
                expression_.match(lines_.at(currentLine_), matchPosition_ + matchLength_);
            if (match.hasMatch()) {
                matchPosition_ = static_cast<int>(match.capturedStart());
                matchLength_ = static_cast<int>(match.capturedLength());
                found = true;
                break;
            }
            // Only the line where the search resumes is entered in the middle; those after it are
            // tried from their start.
            matchPosition_ = 0;
            matchLength_ = 0;
            ++currentLine_;
        }
    }

    if (found) {
        // Scrolling writes the line range into the status label, so it must come before the found
        // message, which would otherwise be overwritten at once.
        ensureLineVisible(currentLine_);
        showLineFound(currentLine_);
        emit lineFound(currentLine_);
        viewport()->repaint();
        return;
    }
    // A failed search does not wrap by itself; the next call begins at the top.
    currentLine_ = 0;
    matchPosition_ = 0;
    matchLength_ = 0;
    showLineFound(~start);
    emit lineFound(~start);
    viewport()->repaint();
}

void QKVTLogView::writeLines(QTextStream &stream) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        stream << lines_.at(i);
        // Newlines only separate lines, so an open empty line at the end makes the file end with a
        // newline.
        if (i + 1 < lines_.size())
            stream << '\n';
    }
}

void QKVTLogView::setText(const QString &text)
{
    insertText(text, refreshView);
}

void QKVTLogView::addLine(const QString &text)
{
    insertText(text, appendText | openNewLine | refreshView);
    // Comes after the insertion, because the scroll range must already include the new line.
    if (lineCount() > 0)
        ensureLineVisible(lineCount() - 1);
}

// Leaves the last line open, so the next added text continues on it.
void QKVTLogView::addString(const QString &text)
{
    insertText(text, appendText | refreshView);
    if (lineCount() > 0)
        ensureLineVisible(lineCount() - 1);
}

void QKVTLogView::clearText()
{
    insertText(QString(), refreshView);
}

void QKVTLogView::saveText()
{
    const QString startDirectory =
        settingsValue(&settingsStore, textDirectoryKey, QDir(QStringLiteral("./")).absolutePath()).toString();
    const QString fileName =
        QFileDialog::getSaveFileName(this, saveCaption_, startDirectory, tr("text file (*.txt)"));
    // A cancelled dialog gives an empty name and leaves the stored directory unchanged.
    if (fileName.isEmpty())
        return;

    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QTextStream stream(&file);
        // The lines go out in the locale's encoding, as the other text files of the program.
        stream.setEncoding(QStringConverter::System);
        writeLines(stream);
        // The stream buffers its output and outlives the close below, so the text must reach the
        // file first.
        stream.flush();
        QGuiApplication::restoreOverrideCursor();
        file.close();
    }
    settingsSetValue(&settingsStore, textDirectoryKey, QFileInfo(fileName).absolutePath());
}

void QKVTLogView::findExpression()
{
    findExpression(findEdit_ != nullptr ? findEdit_->text() : QString());
}

void QKVTLogView::updateFindButton()
{
    if (findButton_ != nullptr)
        findButton_->setEnabled(findEdit_ != nullptr && !findEdit_->text().isEmpty());
}

void QKVTLogView::showLineRange()
{
    if (statusLabel_ == nullptr)
        return;
    if (lines_.isEmpty()) {
        statusLabel_->setText(tr("no lines of nothing"));
        return;
    }
    // Lines count from 0 inside the view and from 1 in the label.
    statusLabel_->setText(
        tr("line %1-%2 of %3").arg(firstVisibleLine() + 1).arg(lastVisibleLine() + 1).arg(lineCount()));
}

void QKVTLogView::showLineFound(int line)
{
    if (statusLabel_ == nullptr)
        return;
    if (line >= 0)
        statusLabel_->setText(tr("expression found at line %1 of %2").arg(line + 1).arg(lineCount()));
    else
        statusLabel_->setText(tr("expression not found starting from line %1").arg(~line + 1));
    // Starting a running timer begins the delay anew, so a later message gets its full time.
    messageTimer_.start();
}

void QKVTLogView::showLineClicked(int line)
{
    if (statusLabel_ == nullptr)
        return;
    statusLabel_->setText(tr("mouse button pressed at line %1 of %2").arg(line + 1).arg(lineCount()));
    messageTimer_.start();
}

void QKVTLogView::mousePressEvent(QMouseEvent *event)
{
    const int y = static_cast<int>(std::floor(event->position().y()));
    const int line = firstVisibleLine() + y / lineSpacing();
    if (line < 0 || line >= lineCount())
        return;
    // A click also sets where the next search begins, at the start of the clicked line, and
    // removes the red mark.
    currentLine_ = line;
    matchPosition_ = 0;
    matchLength_ = 0;
    viewport()->repaint();
    showLineClicked(line);
    emit lineClicked(line);
}

void QKVTLogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QFontMetrics metrics(viewport()->font());
    const int spacing = lineSpacing();
    // Text is drawn from its baseline, so the first line starts one spacing down rather than at 0.
    int y = spacing;
    const int x = -horizontalScrollBar()->value();
    const int last = lastVisibleLine();
    for (int i = firstVisibleLine(); i <= last; ++i) {
        const QString &line = lines_.at(i);
        // The line is drawn in three pieces so that only the match is red; the measured widths
        // place each piece behind the one before.
        if (matchLength_ != 0 && i == currentLine_) {
            const QString left = line.left(matchPosition_);
            const QString middle = line.mid(matchPosition_, matchLength_);
            const QString right = line.mid(matchPosition_ + matchLength_);
            const int leftWidth = metrics.horizontalAdvance(left);
            const int middleWidth = metrics.horizontalAdvance(middle);
            const QPen pen = painter.pen();
            painter.drawText(x, y, left);
            painter.setPen(QPen(Qt::red));
            painter.drawText(x + leftWidth, y, middle);
            painter.setPen(pen);
            painter.drawText(x + leftWidth + middleWidth, y, right);
        } else {
            painter.drawText(x, y, line);
        }
        y += spacing;
    }
}

void QKVTLogView::resizeEvent(QResizeEvent *)
{
    // A new height changes how many lines fit, and a new width how far the text can scroll
    // sideways.
    updateScrollRanges();
}

void QKVTLogView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    // May itself move the horizontal value and re-enter this method, then with dy 0, which skips
    // the line range report.
    updateHorizontalRange();
    if (dy != 0) {
        showLineRange();
        emit lineRangeChanged();
    }
}
