// Contour list node: the contour table entries of the bound buffer, one item at a time; Direction,
// Order and Color go back into the table on store.
#include "fontfile/qkvtffkvtcontourlist.h"

#include "ff/qkvtffvalue.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"

namespace {

constexpr int read_only = 1;
constexpr int contour_get = 0;
constexpr int contour_set = 1;

} // namespace

QKVTffKVTContourList::QKVTffKVTContourList(rwb_buffer *buffer, QKVTffNode *parent, int access)
    : QKVTffList(parent, "ContourHeader", access)
{
    // createChildren picks these names by position, so their order is fixed and they must be set
    // before setCharBuffer runs.
    itemChildNames() = {"Direction", "Order", "Color", "NumberOfPoints", "FirstPoint"};
    setCharBuffer(buffer);
}

void QKVTffKVTContourList::setCharBuffer(rwb_buffer *buffer)
{
    buffer_ = buffer;
    // This also runs with a null buffer, whenever the character list unbinds its views. The count
    // has to be non-negative, as the cast would turn -1 into 4294967295 items.
    setCount(static_cast<uint32_t>(rwb_num_contours(buffer)));
    createChildren();
}

void QKVTffKVTContourList::createChildren()
{
    // Each child is made only if it is missing, so both a new buffer and each loaded item can call
    // this freely.
    const QList<QByteArray> &n = itemChildNames();
    if (direction_ == nullptr)
        direction_ = new QKVTffValue(this, QKVTff::TypeInt16, 0, false, n.at(0).constData(), read_only);
    if (order_ == nullptr)
        order_ = new QKVTffValue(this, QKVTff::TypeUInt16, 0, false, n.at(1).constData(), read_only);
    if (color_ == nullptr)
        color_ = new QKVTffValue(this, QKVTff::TypeUInt16, 0, false, n.at(2).constData(), read_only);
    if (numberOfPoints_ == nullptr)
        numberOfPoints_ = new QKVTffValue(this, QKVTff::TypeUInt16, 0, false, n.at(3).constData(), read_only);
    if (firstPoint_ == nullptr)
        firstPoint_ = new QKVTffValue(this, QKVTff::TypeUInt16, 0, false, n.at(4).constData(), read_only);
}

bool QKVTffKVTContourList::loadItem(uint32_t index)
{
    // The call fills the record directly and its status is ignored, so fields it does not write
    // keep the values of the item shown before.
    Record &r = record_;
    (void)rwb_contour_info(buffer_, static_cast<int>(index), contour_get, &r.direction, &r.order, &r.color,
                           &r.numberOfPoints, &r.firstPoint);
    // The pointers turn null when a child is destroyed, so missing children are made again before
    // the assignments below use them.
    createChildren();
    direction_->assignInteger(r.direction);
    order_->assignInteger(r.order);
    color_->assignInteger(r.color);
    numberOfPoints_->assignInteger(r.numberOfPoints);
    firstPoint_->assignInteger(r.firstPoint);
    return true;
}

void QKVTffKVTContourList::storeItem()
{
    // All five fields go to the library in one call, so a single missing child stops the store
    // rather than sending a stale field along with new ones.
    if (direction_ == nullptr || order_ == nullptr || color_ == nullptr || numberOfPoints_ == nullptr ||
        firstPoint_ == nullptr)
        return;
    Record &r = record_;
    // The casts cut to 16 bits: a direction of -1 stays -1 because the field is signed, while an
    // order of 70000 would become 4464.
    r.direction = static_cast<int16_t>(direction_->integerValue());
    r.order = static_cast<uint16_t>(order_->integerValue());
    r.color = static_cast<uint16_t>(color_->integerValue());
    r.numberOfPoints = static_cast<uint16_t>(numberOfPoints_->integerValue());
    r.firstPoint = static_cast<uint16_t>(firstPoint_->integerValue());
    (void)rwb_contour_info(buffer_, static_cast<int>(currentIndex()), contour_set, &r.direction, &r.order, &r.color,
                           &r.numberOfPoints, &r.firstPoint);
}
