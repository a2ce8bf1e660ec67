// Node reference: follows a node by owner and path, finds it only when asked, forgets it when it goes
// or may have moved, and passes the owning file's change signals on to whoever holds the reference.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "ff/qkvtff.h"

class QKVTffList;
class QKVTffNode;
class QKVTffValue;
struct QKVTffNameCursor;
struct QKVTffChildCursor;

class QKVTffXNode : public QObject, public QKVTff
{
    Q_OBJECT

public:
    QKVTffXNode();
    // QObject itself is not copyable: a copy is a new parentless reference with the other's owner and
    // path, never its cached node.
    QKVTffXNode(const QKVTffXNode &other);
    QKVTffXNode &operator=(const QKVTffXNode &other);
    ~QKVTffXNode() override;

    // Takes owner and path the way one reference is assigned from another.
    void assign(QKVTffNode *owner, const QByteArray &path);
    void attach(QKVTffNode *node);
    QKVTffNode *resolve();

    static QKVTffNameCursor itemCursor(QKVTffXNode *reference);
    static QKVTffChildCursor childCursor(QKVTffXNode *reference);

    // The empty reference that lives for the whole run and never connects to anything.
    static const QKVTffXNode &defaultReference();

    QKVTffNode *owner() const;
    QKVTffNode *node() const;
    QKVTffValue *value() const;
    QKVTffList *list() const;
    QKVTffNode *parentOfNode() const;
    bool needsRecheck() const { return recheck_; }
    const QByteArray &path() const { return path_; }

signals:
    void droppedOwner();
    void formatChanged(const char *path);
    void formatChanged();

public slots:
    void checkpath();
    void invalidate();
    void dropOwner();

private:
    void clearCache();
    void connectOwner();

    // Guarded: a node and its parent may go away between two calls, and the destroyed() signal that
    // reports it arrives when the node is already half torn down.
    QPointer<QKVTffNode> owner_;
    QPointer<QKVTffNode> parentOfNode_;
    QPointer<QKVTffNode> node_;
    QPointer<QKVTffValue> value_;
    QPointer<QKVTffList> list_;
    bool recheck_ = false;
    QByteArray path_;
};

// Starting points for walking a node's item names or children; stepping is left to the caller.
struct QKVTffNameCursor
{
    QKVTffXNode *reference = nullptr;
    int current = -1;
    unsigned count = 0;
    QByteArray name;
};

struct QKVTffChildCursor
{
    QKVTffXNode *reference = nullptr;
    int current = -1;
    unsigned count = 0;
    QKVTffXNode child;
};
