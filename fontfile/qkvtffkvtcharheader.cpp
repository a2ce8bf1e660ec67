// Character header node: the 13 header values between a character buffer, the record and the value
// children. Metrics show and store as whole numbers, cut toward zero.
#include "fontfile/qkvtffkvtcharheader.h"

#include "ff/qkvtffvalue.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/char_header.h"

#include <cmath>

namespace {

constexpr int read_only = 1;
constexpr int writable = 2;
constexpr int number_size = 2;
constexpr int float_size = 4;

// Metrics are shown as their whole-number part.
double whole(float value)
{
    // Negative metrics move up, not down: -12.7 becomes -12, where floor would give -13.
    return std::trunc(static_cast<double>(value));
}

} // namespace

QKVTffKVTCharHeader::QKVTffKVTCharHeader(rwb_buffer *buffer, QKVTffNode *parent, int access)
    : QKVTffStruct(parent, "CharacterHeader", access)
{
    setCharBuffer(buffer);
}

void QKVTffKVTCharHeader::setCharBuffer(rwb_buffer *buffer)
{
    // The record is not cleared here; it holds the former buffer's values until the next load
    // reads the new header.
    buffer_ = buffer;
    resetLoadedState();
}

void QKVTffKVTCharHeader::load()
{
    prepareUpdate();
    // Without a buffer the node gets no value children, but the update is still opened and closed.
    if (buffer_ != nullptr) {
        // The record has to be filled before the children are made, because they take their values
        // from it and not from the buffer.
        exchangeHeader(0);
        const Record &r = record_;
        addIntegerValue("KVTNumber", QKVTff::TypeUInt16, r.kvtNumber, false, read_only);
        addIntegerValue("KVTNext", QKVTff::TypeUInt16, r.kvtNext, false, read_only);
        addIntegerValue("CharType", QKVTff::TypeUInt16, r.charType, false, read_only);
        addIntegerValue("NumDigs", QKVTff::TypeUInt16, r.numDigs, false, read_only);
        // TWidth and LSB are the two values open to editing; the read-only ones below are shown
        // for information. Since store takes the children's values, a width of 512.7 is shown as
        // 512 and goes back as 512.
        addFloatValue("TWidth", QKVTff::TypeFloat, whole(r.tWidth), writable);
        addFloatValue("LSB", QKVTff::TypeFloat, whole(r.lsb), writable);
        addFloatValue("CWidth", QKVTff::TypeFloat, whole(r.cWidth), read_only);
        addFloatValue("RSB", QKVTff::TypeFloat, whole(r.rsb), read_only);
        addFloatValue("XMin", QKVTff::TypeFloat, whole(r.xMin), read_only);
        addFloatValue("XMax", QKVTff::TypeFloat, whole(r.xMax), read_only);
        addFloatValue("YMin", QKVTff::TypeFloat, whole(r.yMin), read_only);
        addFloatValue("YMax", QKVTff::TypeFloat, whole(r.yMax), read_only);
        addIntegerValue("Unit", QKVTff::TypeUInt16, r.unit, false, read_only);
    }
    finishUpdate();
}

void QKVTffKVTCharHeader::store()
{
    if (buffer_ == nullptr)
        return;
    Record &r = record_;
    // Children are found by name, so these names must match those in load, and each size must
    // match the record field: 2 bytes for the 16-bit numbers, 4 for the floats. The children exist
    // only after a load, which is why the character list checks isLoaded before it calls this.
    QKVTff::moveValue(&r.kvtNumber, childValue("KVTNumber"), number_size);
    QKVTff::moveValue(&r.kvtNext, childValue("KVTNext"), number_size);
    QKVTff::moveValue(&r.charType, childValue("CharType"), number_size);
    QKVTff::moveValue(&r.numDigs, childValue("NumDigs"), number_size);
    QKVTff::moveValue(&r.tWidth, childValue("TWidth"), float_size);
    QKVTff::moveValue(&r.lsb, childValue("LSB"), float_size);
    QKVTff::moveValue(&r.cWidth, childValue("CWidth"), float_size);
    QKVTff::moveValue(&r.rsb, childValue("RSB"), float_size);
    QKVTff::moveValue(&r.xMin, childValue("XMin"), float_size);
    QKVTff::moveValue(&r.xMax, childValue("XMax"), float_size);
    QKVTff::moveValue(&r.yMin, childValue("YMin"), float_size);
    QKVTff::moveValue(&r.yMax, childValue("YMax"), float_size);
    QKVTff::moveValue(&r.unit, childValue("Unit"), number_size);
    // Any mode other than 0 leaves the record as it is and refreshes the buffer's header at the
    // end of the exchange.
    exchangeHeader(2);
}

void QKVTffKVTCharHeader::exchangeHeader(int mode)
{
    Record &r = record_;
    // The library call takes pointers to int and double, while the record keeps 16-bit numbers and
    // floats. The locals widen the values for the call, and they are narrowed again only after a
    // read that succeeded.
    int kvtNumber = r.kvtNumber;
    int kvtNext = r.kvtNext;
    int charType = r.charType;
    int numDigs = r.numDigs;
    double tWidth = r.tWidth;
    double lsb = r.lsb;
    double cWidth = r.cWidth;
    double rsb = r.rsb;
    double xMin = r.xMin;
    double xMax = r.xMax;
    double yMin = r.yMin;
    double yMax = r.yMax;
    int unit = r.unit;
    const int status = rwb_char_header(buffer_, mode, &kvtNumber, &kvtNext, &charType, &numDigs, &tWidth, &lsb,
                                       &cWidth, &rsb, &xMin, &xMax, &yMin, &yMax, &unit);
    // A read the library refuses keeps the values shown before.
    if (mode == 0 && status == 0) {
        // The casts keep the low 16 bits, so a number above 65535 would wrap.
        r.kvtNumber = static_cast<uint16_t>(kvtNumber);
        r.kvtNext = static_cast<uint16_t>(kvtNext);
        r.charType = static_cast<uint16_t>(charType);
        r.numDigs = static_cast<uint16_t>(numDigs);
        r.tWidth = static_cast<float>(tWidth);
        r.lsb = static_cast<float>(lsb);
        r.cWidth = static_cast<float>(cWidth);
        r.rsb = static_cast<float>(rsb);
        r.xMin = static_cast<float>(xMin);
        r.xMax = static_cast<float>(xMax);
        r.yMin = static_cast<float>(yMin);
        r.yMax = static_cast<float>(yMax);
        r.unit = static_cast<uint16_t>(unit);
    }
    // The library call above is made even for a null buffer; load and store return or skip before
    // that, so this matters to direct callers of the exchange.
    if (buffer_ == nullptr)
        return;
    // Number, width and side bearing are set from the record in both modes, which keeps the
    // buffer's fields and the shown values alike. The count follows only if it fits: with a
    // capacity of 64, a record count of 80 leaves the old count in place.
    buffer_->number = r.kvtNumber;
    buffer_->width = r.tWidth;
    buffer_->lsb = r.lsb;
    // A count the arrays cannot hold would let later reads run past them.
    if (r.numDigs <= buffer_->capacity)
        buffer_->count = r.numDigs;
    // Only a write changes the header's inputs, so a plain read skips the refresh. The last
    // argument is 0 as for an sc glyph in the cache, which leaves the contour table alone.
    if (mode != 0)
        (void)rwb_update_header(buffer_, 0, 0);
}
