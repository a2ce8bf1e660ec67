// Font header node: the 21 header fields between the font handle, the record and the value children.
#include "fontfile/qkvtffkvtfontheader.h"

#include "ff/qkvtffvalue.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/font_header_words.h"
#include "glyphlib/handles/font_header_exchange.h"

#include <cmath>

namespace {

constexpr int read_only = 1;
constexpr int writable = 2;
constexpr int number_size = 2;
// The texts are as long as the header gives them; the record's buffers hold one character more.
constexpr int file_name_length = glyphlib::header::file_name_chars;
constexpr int font_name_length = glyphlib::header::font_name_chars;
constexpr int format_id_length = glyphlib::header::format_id_chars;
// These checks tie the record's buffers to the header's text lengths. If a length changes without
// its buffer, the build stops, where otherwise the exchange or moveValue could run past the array.
static_assert(sizeof(QKVTffKVTFontHeader::Record::fileName) == file_name_length + 1);
static_assert(sizeof(QKVTffKVTFontHeader::Record::fontName) == font_name_length + 1);
static_assert(sizeof(QKVTffKVTFontHeader::Record::formatId) == format_id_length + 1);
// The file keeps the italic angle in tenths of a degree.
constexpr double angle_tenths = 10.0;

// The number fields after the three texts, in record order: first the unsigned, then the signed.
template <typename Field>
struct number_field {
    // The name serves as the child's label in load and as the key by which store finds it again,
    // so the two cannot drift apart.
    const char *name;
    int access;
    // A pointer to member lets one loop reach a different record field in each row. The template
    // parameter fixes the signedness, so a row of the wrong type does not compile.
    Field QKVTffKVTFontHeader::Record::*member;
};

using Record = QKVTffKVTFontHeader::Record;

// The table drives load and store, and its order is the order of the children. A new row is not
// enough for a new field: exchangeHeader names its fields one by one and needs it as well.
const number_field<uint16_t> unsigned_numbers[] = {
    {"CreationDay", writable, &Record::creationDay}, {"CreationMonth", writable, &Record::creationMonth},
    {"CreationYear", writable, &Record::creationYear}, {"ChangeDay", writable, &Record::changeDay},
    {"ChangeMonth", writable, &Record::changeMonth},   {"ChangeYear", writable, &Record::changeYear},
    {"FontType", writable, &Record::fontType},         {"NumChars", read_only, &Record::numChars},
};

// These values may be negative and are shown as signed 16-bit numbers. ItalicAngle is shown and
// edited in tenths, so 125 stands for 12.5 degrees.
const number_field<int16_t> signed_numbers[] = {
    {"CapHeight", writable, &Record::capHeight},       {"BodySize", writable, &Record::bodySize},
    {"xHeight", writable, &Record::xHeight},           {"BaseDistance", writable, &Record::baseDistance},
    {"LineDistance", writable, &Record::lineDistance}, {"StrokeWidth", writable, &Record::strokeWidth},
    {"ItalicAngle", writable, &Record::italicAngle},   {"PointSize", writable, &Record::pointSize},
    {"MediumWidth", writable, &Record::mediumWidth},
};

} // namespace

QKVTffKVTFontHeader::QKVTffKVTFontHeader(rws_font *font, QKVTffNode *parent, int access)
    : QKVTffStruct(parent, "FontHeader", access)
{
    setFontHandle(font);
}

void QKVTffKVTFontHeader::setFontHandle(rws_font *font)
{
    // The record keeps the former font's values until the next load.
    font_ = font;
    resetLoadedState();
}

void QKVTffKVTFontHeader::load()
{
    prepareUpdate();
    // With no font the node has no children, but the update is still opened and closed.
    if (font_ != nullptr) {
        // Fills the record first; the children below are built from it.
        exchangeHeader(0);
        // The font number stands before the three texts and is therefore not part of the tables.
        addIntegerValue("FontNumber", QKVTff::TypeUInt16, record_.fontNumber, false, writable);
        addFixedStringValue("FileName", file_name_length, record_.fileName, writable);
        addFixedStringValue("FontName", font_name_length, record_.fontName, writable);
        addFixedStringValue("FormatId", format_id_length, record_.formatId, read_only);
        for (const auto &f : unsigned_numbers)
            addIntegerValue(f.name, QKVTff::TypeUInt16, record_.*f.member, false, f.access);
        for (const auto &f : signed_numbers)
            addIntegerValue(f.name, QKVTff::TypeInt16, record_.*f.member, false, f.access);
    }
    finishUpdate();
}

void QKVTffKVTFontHeader::store()
{
    // Without a font, load made no children, so there is nothing to take over.
    if (font_ == nullptr)
        return;
    QKVTff::moveValue(&record_.fontNumber, childValue("FontNumber"), number_size);
    // The size is the text length without the extra character, so the last byte of the record's
    // buffer is left alone.
    QKVTff::moveValue(record_.fileName, childValue("FileName"), file_name_length);
    QKVTff::moveValue(record_.fontName, childValue("FontName"), font_name_length);
    QKVTff::moveValue(record_.formatId, childValue("FormatId"), format_id_length);
    // Read-only fields such as NumChars are moved too, so the record is complete when it is
    // written as a whole.
    for (const auto &f : unsigned_numbers)
        QKVTff::moveValue(&(record_.*f.member), childValue(f.name), number_size);
    for (const auto &f : signed_numbers)
        QKVTff::moveValue(&(record_.*f.member), childValue(f.name), number_size);
    exchangeHeader(RWS_HEADER_SET_ALL);
}

void QKVTffKVTFontHeader::exchangeHeader(int mode)
{
    Record &r = record_;
    // The library call works with int and double, so the 16-bit fields go through wider locals.
    // The three texts have no local copy: the call gets the record's own buffers and can write
    // into them directly.
    int fontNumber = r.fontNumber;
    // Both dates travel as arrays in the order day, month, year; the copy back below relies on the
    // same order.
    int creation[3] = {r.creationDay, r.creationMonth, r.creationYear};
    int change[3] = {r.changeDay, r.changeMonth, r.changeYear};
    int fontType = r.fontType;
    int numChars = r.numChars;
    int capHeight = r.capHeight;
    int bodySize = r.bodySize;
    int xHeight = r.xHeight;
    int baseDistance = r.baseDistance;
    int lineDistance = r.lineDistance;
    int strokeWidth = r.strokeWidth;
    // The record's tenths become degrees for the call: -123 goes out as -12.3. On the way back the
    // product may miss -123 by a tiny amount, and a bare cast could then cut it to -122, hence the
    // rounding below.
    double italicAngle = r.italicAngle / angle_tenths;
    int pointSize = r.pointSize;
    int mediumWidth = r.mediumWidth;
    (void)rws_font_header(font_, mode, &fontNumber, r.fileName, r.fontName, r.formatId, creation, change, &fontType,
                          &numChars, &capHeight, &bodySize, &xHeight, &baseDistance, &lineDistance, &strokeWidth,
                          &italicAngle, &pointSize, &mediumWidth);
    // The status of the call is ignored. As the locals started with the record's values, a field
    // the call did not touch comes back unchanged. After a write the record stays as store filled
    // it.
    if (mode == 0) {
        r.fontNumber = static_cast<uint16_t>(fontNumber);
        r.creationDay = static_cast<uint16_t>(creation[0]);
        r.creationMonth = static_cast<uint16_t>(creation[1]);
        r.creationYear = static_cast<uint16_t>(creation[2]);
        r.changeDay = static_cast<uint16_t>(change[0]);
        r.changeMonth = static_cast<uint16_t>(change[1]);
        r.changeYear = static_cast<uint16_t>(change[2]);
        r.fontType = static_cast<uint16_t>(fontType);
        r.numChars = static_cast<uint16_t>(numChars);
        r.capHeight = static_cast<int16_t>(capHeight);
        r.bodySize = static_cast<int16_t>(bodySize);
        r.xHeight = static_cast<int16_t>(xHeight);
        r.baseDistance = static_cast<int16_t>(baseDistance);
        r.lineDistance = static_cast<int16_t>(lineDistance);
        r.strokeWidth = static_cast<int16_t>(strokeWidth);
        // std::lround rounds halves away from zero, as the angle was stored.
        r.italicAngle = static_cast<int16_t>(std::lround(italicAngle * angle_tenths));
        r.pointSize = static_cast<int16_t>(pointSize);
        r.mediumWidth = static_cast<int16_t>(mediumWidth);
    }
    // The handle's character count follows the record in both modes. The null test stands here
    // because the call above is made without one; load and store check the handle before they come
    // here.
    if (font_ != nullptr)
        font_->num_chars = r.numChars;
}
