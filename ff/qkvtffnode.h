// Base class of every node of the tree model of an open file: parent and file node, access and edit
// capabilities, loaded and changed state, the cached node path and the named record of its children.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "ff/nestedarray.h"
#include "ff/qkvtff.h"

class kvtnode;
class QKVTClipboard;
class QKVTffFile;
class QKVTffNodeSelection;
class QKVTffValue;
class QTextStream;

class QKVTffNode : public QObject, public QKVTff
{
    Q_OBJECT

public:
    // name may be null only for a root node; access: bit 1 read, bit 2 write, 0 = the parent decides.
    QKVTffNode(QKVTffNode *parent, const char *name, int access);
    ~QKVTffNode() override;

    virtual QKVTffNode *parentNode();
    // flags: 1 load first, 2 list when loaded, 4 list always.
    virtual QList<QKVTffNode *> childNodes(int flags);
    virtual QKVTffFile *fileNode();
    virtual int fileFormat();
    virtual int access();
    virtual bool canRemove(QKVTClipboard *clipboard, QKVTffNodeSelection *selection);
    virtual bool canCopy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection);
    virtual bool canPaste(QKVTClipboard *clipboard, QKVTffNodeSelection *selection);
    virtual bool canGrow(QKVTffNodeSelection *selection);
    // Edits aimed by a selection: sent to any node, they run on the node the selection's path names.
    virtual void remove(QKVTffNodeSelection *selection, int hint, bool notify);
    virtual void copy(QKVTClipboard *clipboard, QKVTffNodeSelection *selection);
    virtual void paste(QKVTClipboard *clipboard, QKVTffNodeSelection *selection, int hint, bool notify);
    virtual void grow(QKVTffNodeSelection *selection, int hint, bool notify);
    virtual void refresh(QKVTffNodeSelection *selection, int hint, bool notify);
    // Writes the node and its subtree as XML-like text; the attribute only when name and value are given.
    virtual void dump(QTextStream *stream, unsigned maxItems, const char *attributeName, const char *attributeValue);
    virtual void dumpToFile(const char *fileName);
    virtual int reservedHookA() { return 0; }
    virtual int reservedHookB() { return 0; }
    virtual void load();
    virtual void store();
    virtual void unload();
    virtual void createChildren() {}
    virtual void prepareUpdate();
    virtual QKVTffValue *addStringValue(const char *name, const QString &text, int access);
    virtual QKVTffValue *addFixedStringValue(const char *name, int length, const char *data, int access);
    virtual QKVTffValue *addIntegerValue(const char *name, int type, int value, bool hex, int access);
    virtual QKVTffValue *addFloatValue(const char *name, int type, double value, int access);
    virtual void updateChild(QKVTffNode *child);
    virtual void finishUpdate();
    virtual void notifyChange(const char *path);
    virtual QKVTffNodeSelection *lastChange();
    virtual QKVTffNodeSelection *auxChangeA();
    virtual QKVTffNodeSelection *auxChangeB();
    virtual void computeNodePath();
    virtual void removeChild(const char *childPath, int hint, bool notify);
    virtual void copyNode(QKVTClipboard *clipboard);
    virtual void pasteNode(QKVTClipboard *clipboard, QKVTffNodeSelection *selection);
    virtual void growNode(QKVTffNodeSelection *selection);
    virtual void afterEdit(int hint) { (void)hint; }

    // What a view needs to enable its edit actions; null outputs are skipped.
    void editState(QKVTClipboard *clipboard, QKVTffNodeSelection *selection, bool *changed, bool *removable,
                   bool *copyable, bool *pastable, bool *growable);
    // Inserts the clipboard's last item, in the nested-array range form, into the array that `accessor`
    // reaches as child `index` of `owner`: at the selection's first range, else at the end.
    void pasteArrayItems(QKVTClipboard *clipboard, QKVTffNodeSelection *selection, void *owner, int index,
                         arr_accessor accessor);

    void resetLoadedState();
    static void deleteChildNodes(kvtnode *record);
    void invalidateNodePath();
    QKVTffNode *resolveNodePath(const char *path, int flags);
    QKVTffValue *childValue(const char *name) const;

    // The node's name in its parent's record; empty for a root node.
    QByteArray nodeName() const;
    kvtnode *nodeRecord() const { return record_; }
    bool isLoaded() const { return loaded_; }
    bool isChanged() const { return changed_; }
    int accessMode() const { return accessMode_; }
    void setAccessMode(int access) { accessMode_ = access; }
    int editCapabilities() const { return capabilities_; }
    void setEditCapabilities(int capabilities) { capabilities_ = capabilities; }
    int statusValue() const { return status_; }
    QByteArray &scratchPath() { return scratchPath_; }
    // The node path without the item index of its last component, kept in the scratch path.
    const QByteArray &pathWithoutLastIndex();

    static int32_t createdCount;
    static int32_t aliveCount;
    static int32_t maxAliveCount;
    static int32_t resolveCount;

signals:
    void nodePathChanged();

protected:
    void registerChild(const char *name);
    // Routes an edit along its selection's path: true when `samePath` finds the path to be this node's
    // own, so the edit runs here. Otherwise false: the edit has been handed through `forwardTo` to the
    // node the path resolves to, or dropped when the selection has no path or the path names no node.
    bool editRunsHere(const QKVTffNodeSelection *selection, bool (*samePath)(const char *, const char *),
                      const std::function<void(QKVTffNode *)> &forwardTo);
    void announceEdit(int hint, bool notify);
    void setLoaded(bool loaded) { loaded_ = loaded; }

    QKVTffNode *parent_ = nullptr;
    QKVTffFile *file_ = nullptr;
    QList<void *> reservedList_;
    QByteArray cachedPath_;
    QByteArray scratchPath_;
    int32_t status_ = 1;
    int capabilities_ = 0;
    int accessMode_ = 0;
    int32_t reservedWord_ = 2;
    bool loaded_ = false;
    bool pathValid_ = false;
    bool reservedFlag_ = false;
    bool changed_ = false;

private:
    friend class kvtnode;
    friend class QKVTff;

    // Deletes the nodes below a record and then the record's own node, leaving the record without one.
    static void disposeNode(kvtnode *record);

    // Not owned: a child record belongs to its parent's record; only a root record is owned here.
    kvtnode *record_ = nullptr;
    std::unique_ptr<kvtnode> rootRecord_;
};
