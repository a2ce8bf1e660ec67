// The named record of a node: child records by name, registration order and update state.
#include "ff/kvtnode.h"

#include "ff/qkvtffnode.h"

#include <cstdio>
#include <vector>

kvtnode::kvtnode(QKVTffNode *node)
    : node_(node)
{
}

kvtnode::~kvtnode()
{
    if (state_ != 0) {
        complain(" : update not finished.");
        complain(" : destructor called within update.");
        finishUpdate(true);
    }
    // A parent that still holds this record takes it out itself (it is the one destroying it); the
    // node side detaches the record through removeChild before destroying it.
    prepareUpdate();
    finishUpdate(true);
}

void kvtnode::complain(const char *text) const
{
    // The name is data, never a format: written byte for byte.
    std::fputs("[kvtnode error] ", stderr);
    std::fwrite(name_.constData(), 1, static_cast<size_t>(name_.size()), stderr);
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

void kvtnode::complainState() const
{
    complain(state_ == 0 ? " : update not prepared." : " : update not finished.");
}

void kvtnode::prepareUpdate()
{
    if (state_ != 0) {
        complain(" : update not finished.");
        complain(" : prepare update request within update.");
        return;
    }
    kept_.clear();
    names_.clear();
    order_.clear();
    state_ = 1;
}

void kvtnode::updateChild(const QByteArray &name, std::unique_ptr<kvtnode> child)
{
    if (state_ != 1) {
        complainState();
        complain(" : update child request out of update.");
        // The record is still entered, unregistered, so that no node refers to a lost record.
        setChild(name, std::move(child));
        return;
    }
    kvtnode *record = child.get();
    if (record == nullptr)
        return;
    const bool registered = order_.count(name) != 0;
    if (registered && this->child(name) == record)
        return; // a second registration of the same child in one update would list it twice
    setChild(name, std::move(child));
    if (order_.count(name) == 0)
        order_.emplace(name, static_cast<int>(order_.size()));
    kept_.append(record);
    names_.append(name);
}

void kvtnode::updateExistingChild(const QByteArray &name)
{
    if (state_ != 1) {
        complainState();
        complain(" : update child request out of update.");
        return;
    }
    auto it = children_.find(name);
    if (it == children_.end() || !it->second)
        return;
    // A second registration of the same child in one update would list it twice.
    if (order_.count(name) != 0)
        return;
    order_.emplace(name, static_cast<int>(order_.size()));
    kept_.append(it->second.get());
    names_.append(name);
}

void kvtnode::addChild(const QByteArray &name, std::unique_ptr<kvtnode> child)
{
    if (state_ != 0) {
        complain(" : update not finished.");
        complain(" : add child request within update.");
        // Entered without registration, so that no node refers to a lost record.
        setChild(name, std::move(child));
        return;
    }
    kept_.clear();
    names_.clear();
    order_.clear();
    setChild(name, std::move(child));
}

void kvtnode::setChild(const QByteArray &name, std::unique_ptr<kvtnode> child)
{
    auto it = children_.find(name);
    if (it != children_.end()) {
        if (it->second.get() == child.get())
            return;
        std::unique_ptr<kvtnode> old = std::move(it->second);
        if (old) {
            // Names are unique under one record: the old child goes with its whole subtree, and
            // nothing may keep referring to its record.
            dropFromKept(old.get());
            order_.erase(name);
            old->parent_ = nullptr;
            QKVTffNode::disposeNode(old.get());
            old.reset();
        }
        it->second = std::move(child);
    } else {
        it = children_.emplace(name, std::move(child)).first;
    }
    if (it->second) {
        it->second->name_ = name;
        it->second->parent_ = this;
    }
}

void kvtnode::dropFromKept(const kvtnode *child)
{
    for (qsizetype i = kept_.size() - 1; i >= 0; --i) {
        if (kept_.at(i) == child) {
            kept_.removeAt(i);
            names_.removeAt(i);
        }
    }
}

void kvtnode::finishUpdate(bool deleteDropped)
{
    if (state_ != 1) {
        complainState();
        complain(" : finish update request out of update.");
        return;
    }
    std::vector<QByteArray> dropped;
    for (const auto &entry : children_) {
        if (order_.count(entry.first) == 0)
            dropped.push_back(entry.first);
    }
    for (const QByteArray &name : dropped) {
        auto it = children_.find(name);
        if (it == children_.end())
            continue;
        std::unique_ptr<kvtnode> record = std::move(it->second);
        children_.erase(it);
        if (!record)
            continue;
        record->parent_ = nullptr;
        // The map owns its records, so a dropped entry always goes; its nodes go first, so that no
        // node is left referring to a destroyed record.
        (void)deleteDropped;
        QKVTffNode::disposeNode(record.get());
    }
    state_ = 0;
}

std::unique_ptr<kvtnode> kvtnode::removeChild(kvtnode *child)
{
    if (child == nullptr)
        return nullptr;
    if (state_ != 0) {
        QByteArray text = " : remove child \"" + child->name_ + "\" request within update.";
        complain(text.constData());
        return nullptr;
    }
    auto it = children_.find(child->name_);
    if (it == children_.end() || it->second.get() != child)
        return nullptr;
    std::unique_ptr<kvtnode> record = std::move(it->second);
    children_.erase(it);
    if (!names_.isEmpty()) {
        // The other children keep their registration order.
        dropFromKept(child);
        order_.clear();
        for (const QByteArray &name : names_) {
            if (order_.count(name) == 0)
                order_.emplace(name, static_cast<int>(order_.size()));
        }
    }
    record->parent_ = nullptr;
    return record;
}

kvtnode *kvtnode::child(const QByteArray &name) const
{
    auto it = children_.find(name);
    return it != children_.end() ? it->second.get() : nullptr;
}

QList<kvtnode *> kvtnode::orderedChildren() const
{
    if (!kept_.isEmpty())
        return kept_;
    QList<kvtnode *> records;
    for (const auto &entry : children_) {
        if (entry.second)
            records.append(entry.second.get());
    }
    return records;
}

QList<kvtnode *> kvtnode::unregisteredChildren() const
{
    QList<kvtnode *> records;
    for (const auto &entry : children_) {
        if (entry.second && order_.count(entry.first) == 0)
            records.append(entry.second.get());
    }
    return records;
}
