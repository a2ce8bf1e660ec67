// The named record of a node: its children by name, the order of the last update and the update
// state; misuse of the update protocol is written to the standard error stream.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <map>
#include <memory>

class QKVTffNode;

class kvtnode
{
public:
    explicit kvtnode(QKVTffNode *node);
    ~kvtnode();

    kvtnode(const kvtnode &) = delete;
    kvtnode &operator=(const kvtnode &) = delete;

    void prepareUpdate();
    void updateChild(const QByteArray &name, std::unique_ptr<kvtnode> child);
    // Registers a child that is already entered under its name (reusing a node in an update).
    void updateExistingChild(const QByteArray &name);
    void addChild(const QByteArray &name, std::unique_ptr<kvtnode> child);
    void finishUpdate(bool deleteDropped);
    // Takes a child out of this record and hands it back; nothing when an update is open.
    std::unique_ptr<kvtnode> removeChild(kvtnode *child);

    const QByteArray &name() const { return name_; }
    kvtnode *parentRecord() const { return parent_; }
    QKVTffNode *node() const { return node_; }
    void setNode(QKVTffNode *node) { node_ = node; }
    bool insideUpdate() const { return state_ != 0; }
    bool isRegistered(const QByteArray &name) const { return order_.count(name) != 0; }

    kvtnode *child(const QByteArray &name) const;
    // Child records in listing order: the registrations of the last update, else name order.
    QList<kvtnode *> orderedChildren() const;
    // Child records whose names were not registered in the open or last update, in name order.
    QList<kvtnode *> unregisteredChildren() const;

    void complain(const char *text) const;

private:
    void setChild(const QByteArray &name, std::unique_ptr<kvtnode> child);
    void dropFromKept(const kvtnode *child);
    void complainState() const;

    QByteArray name_;
    kvtnode *parent_ = nullptr;
    QKVTffNode *node_ = nullptr;
    QList<kvtnode *> kept_;
    QList<QByteArray> names_;
    std::map<QByteArray, std::unique_ptr<kvtnode>> children_;
    std::map<QByteArray, int> order_;
    uint8_t state_ = 0;
};
