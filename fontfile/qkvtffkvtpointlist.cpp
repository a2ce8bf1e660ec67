// Point list node: x, y and point code of one point of the bound buffer at a time, written back into
// the buffer's arrays on store.
#include "fontfile/qkvtffkvtpointlist.h"

#include "ff/qkvtffvalue.h"
#include "glyphlib/buffer/char_buffer.h"

namespace {

constexpr int writable = 2;

// The point's arrays when the buffer still holds it; the list's count may be older than the buffer.
bool point_arrays(rwb_buffer *buffer, uint32_t index, float *&x, float *&y, int16_t *&codes)
{
    if (buffer == nullptr || index >= static_cast<uint32_t>(rwb_num_points(buffer)))
        return false;
    x = rwb_x(buffer);
    y = rwb_y(buffer);
    codes = rwb_point_types(buffer);
    return x != nullptr && y != nullptr && codes != nullptr;
}

} // namespace

QKVTffKVTPointList::QKVTffKVTPointList(rwb_buffer *buffer, QKVTffNode *parent, int access)
    : QKVTffList(parent, "PointList", access)
{
    itemChildNames() = {"X", "Y", "K"};
    setCharBuffer(buffer);
}

void QKVTffKVTPointList::setCharBuffer(rwb_buffer *buffer)
{
    buffer_ = buffer;
    setCount(static_cast<uint32_t>(rwb_num_points(buffer)));
    createChildren();
}

void QKVTffKVTPointList::createChildren()
{
    const QList<QByteArray> &n = itemChildNames();
    if (x_ == nullptr)
        x_ = new QKVTffValue(this, QKVTff::TypeFloat, 0.0, n.at(0).constData(), writable);
    if (y_ == nullptr)
        y_ = new QKVTffValue(this, QKVTff::TypeFloat, 0.0, n.at(1).constData(), writable);
    if (k_ == nullptr)
        k_ = new QKVTffValue(this, QKVTff::TypeUInt16, 0, false, n.at(2).constData(), writable);
}

bool QKVTffKVTPointList::loadItem(uint32_t index)
{
    float *x = nullptr;
    float *y = nullptr;
    int16_t *codes = nullptr;
    if (!point_arrays(buffer_, index, x, y, codes))
        return false;
    createChildren();
    x_->assignFloat(x[index]);
    y_->assignFloat(y[index]);
    k_->assignInteger(codes[index]);
    return true;
}

void QKVTffKVTPointList::storeItem()
{
    float *x = nullptr;
    float *y = nullptr;
    int16_t *codes = nullptr;
    const uint32_t index = currentIndex();
    if (x_ == nullptr || y_ == nullptr || k_ == nullptr || !point_arrays(buffer_, index, x, y, codes))
        return;
    x[index] = static_cast<float>(x_->floatValue());
    y[index] = static_cast<float>(y_->floatValue());
    codes[index] = static_cast<int16_t>(k_->integerValue());
}
