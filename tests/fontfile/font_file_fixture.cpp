// Builds the fixture fonts through the library's font handles and transfers.
#include "tests/fontfile/font_file_fixture.h"

#include "glyphlib/handles/char_transfer.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/handles/font_header_exchange.h"
#include "tests/glyphlib/chunk_fixture.h"

namespace {

// Builds three small fonts on disk before a test runs and opens them again as font-file objects.
// SetUp turns the scratch directory into paths, makes the be and tv fonts with one shared routine
// and leaves the ib font to make_font. The shared routine opens a new file, sets the header,
// writes three glyphs and flushes; a smart pointer deletes the handle on the way out, also after a
// failed assertion.
struct FontDeleter {
    void operator()(rws_font *font) const { rws_delete(&font); }
};

void write_glyph(rws_font *font, int number, const std::vector<TestPoint> &points, double width, double lsb)
{
    BufferPtr b = make_buffer(points, width, lsb);
    rwb_set_metrics(b.get(), number, width, lsb);
    // A failed assertion returns from this helper only, so the caller still goes on to its next
    // glyph.
    ASSERT_EQ(0, rwbs_write(font, b.get())) << number;
}

void make_block_font(const QString &path, const char *format)
{
    std::unique_ptr<rws_font, FontDeleter> font(rws_new(0));
    ASSERT_EQ(0, rws_open(font.get(), path.toLocal8Bit().constData(), format, RWS_OPEN_READ_WRITE_CREATE));
    int body = fixture_body_size;
    int cap = fixture_cap_height;
    int base = fixture_base_distance;
    double angle = fixture_italic_angle;
    ASSERT_EQ(0, rws_font_header(font.get(), RWS_HEADER_SET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &cap, &body, nullptr, &base, nullptr, nullptr, &angle, nullptr,
                                 nullptr));
    // Written out of order: the font file sorts its glyphs by number.
    write_glyph(font.get(), 70, polygon({{0, 0}, {300, 0}, {150, 400}}), 400, 0);
    // The left edge at 20 is the LSB, which leaves an RSB of 600 - 20 - 500 = 80. The inner
    // contour runs opposite to the outer one.
    write_glyph(font.get(), 65,
                polygon({{20, 0}, {520, 0}, {520, 600}, {20, 600}}) +
                    polygon({{120, 100}, {120, 500}, {420, 500}, {420, 100}}),
                600, 20);
    write_glyph(font.get(), 32, {}, 250, 0);
    ASSERT_EQ(0, rws_flush(font.get()));
}

} // namespace

void FontFileTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    be_ = path("fixture.be");
    tv_ = path("fixture.tv");
    ib_ = path("fixture.ib");
    make_block_font(be_, "be");
    make_block_font(tv_, "tv");
    make_font(ib_.toStdString(), 2);
}

std::unique_ptr<QKVTffTV> FontFileTest::open(const QString &name, int access) const
{
    return std::make_unique<QKVTffTV>(name, access);
}
