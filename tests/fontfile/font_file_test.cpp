// The font file node: glyph answers, metrics and outlines, the node tree of header and list nodes,
// edits that flow back into the font, and failures that must not pass for success.
#include "tests/fontfile/font_file_fixture.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <string>
#include <vector>

#include "ff/qkvtfffileformat.h"
#include "ff/qkvtffvalue.h"
#include "fontfile/qkvtffbezieroutline.h"
#include "fontfile/qkvtffkvtcharlist.h"
#include "fontfile/qkvtffkvtfontheader.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/font_formats.h"
#include "glyphlib/handles/font_handle.h"
#include "glyphlib/handles/font_header_exchange.h"
#include "tests/ff/capture.h"
#include "tests/glyphlib/buffer_fixture.h"
#include "tests/glyphlib/chunk_fixture.h"

namespace {

// Tests the font-file object from outside: the tests open small fonts, ask for glyphs or walk the
// nodes by path, and compare the answers with the numbers the fixture wrote. Glyph edits go
// through a value node or setOutline, change a cached buffer first and are written by store, so
// tests of saved edits open the file again or read it through a raw library handle. A node that is
// missing or is not a value comes back as null, and the change paths of a single action can be
// recorded in the order they are announced.
QKVTffValue *value_at(QKVTffTV &file, const char *path)
{
    return qobject_cast<QKVTffValue *>(file.resolveNodePath(path, 3));
}

// The change paths the file announces while the action runs.
template <class Action>
std::vector<std::string> announced(QKVTffTV &file, Action action)
{
    std::vector<std::string> paths;
    // The signal is overloaded, so qOverload picks the variant with a path. Each path is copied
    // into a string, since the pointer need not outlive the signal.
    const auto connection = QObject::connect(&file, qOverload<const char *>(&QKVTffFile::formatChanged),
                                             [&paths](const char *path) { paths.emplace_back(path); });
    capture_output(action);
    // The lambda refers to the local vector, so the connection must end before the return; a later
    // signal would write to a vector that is gone.
    QObject::disconnect(connection);
    return paths;
}

} // namespace

TEST_F(FontFileTest, UnsupportedSuffixGivesAnEmptyFont)
{
    const QString text = path("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The object is still constructed when the format is refused. It then has to answer every
    // lookup below as a font with no glyphs and no nodes.
    std::unique_ptr<QKVTffTV> font;
    const Captured out = capture_output([&] { font = open(text); });
    EXPECT_NE(std::string::npos, out.out.find("[ERROR] Format of file \"" + text.toStdString() + "\" not supported."));
    EXPECT_EQ(0, font->glyphCount(0));
    EXPECT_TRUE(font->childNodes(3).isEmpty());
    EXPECT_EQ(-1, font->glyphIndex(65, 0));
}

TEST_F(FontFileTest, GlyphLookups)
{
    auto font = open(be_);
    ASSERT_EQ(3, font->glyphCount(0));
    EXPECT_EQ(0, font->glyphCount(1));
    // Index is the position in the font, code the glyph number: 32, 65 and 70 sit at 0, 1 and 2.
    // 0x10000 + 65 has the same low 16 bits as 65, so a lookup that cut the code to 16 bits would
    // wrongly find index 1.
    struct Case {
        int code;
        int fid;
        int index;
    } cases[] = {
        {32, 0, 0}, {65, 0, 1}, {70, 0, 2}, {66, 0, -1},
        {65, 1, -1},                 // only font 0
        {0x10000 + 65, 0, -1},       // above 16 bits
        {-1, 0, -1},                 // no negative code finds glyph 0xFFFF or any other
        {-0x10000 + 65, 0, -1},      // low 16 bits of a negative code are not a number
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.index, font->glyphIndex(c.code, c.fid)) << c.code << "/" << c.fid;
    EXPECT_TRUE(font->hasGlyph(70, 0));
    // The metacast returns a bare void pointer, so it must already point at the QKVTffFont base,
    // which can lie at another address than the object itself.
    EXPECT_EQ(static_cast<void *>(static_cast<QKVTffFont *>(font.get())), font->qt_metacast("QKVTffFont"));
    EXPECT_EQ(font.get(), QKVTffTV::fromNode(QKVTffTV::mainNode(font.get())));
    EXPECT_EQ(65, font->glyphCode(1, 0));
    // Valid indexes are 0 to 2, so -1 and 3 test both edges just outside the range.
    EXPECT_EQ(-1, font->glyphCode(-1, 0));
    EXPECT_EQ(-1, font->glyphCode(3, 0));
    EXPECT_EQ(-1, font->glyphCode(1, 1));
    EXPECT_STREQ("KVT65", font->glyphName(65, 0));
    EXPECT_EQ(nullptr, font->glyphName(66, 0));
    EXPECT_EQ("KVT Number", font->encodingName(0, -1));
    EXPECT_EQ("Unknown Glyph Encoding", font->encodingName(0, 0));
    EXPECT_EQ("Unknown Glyph Encoding", font->encodingName(1, -1));
    EXPECT_EQ(QByteArray("/KVTBE/CharacterList#1"), font->glyphNodePath(0, 1));
    EXPECT_TRUE(font->glyphNodePath(0, -1).isEmpty());
    EXPECT_EQ(10, font->outlineKinds(0));
    EXPECT_EQ(12, open(tv_)->outlineKinds(0));
    EXPECT_EQ(10, open(ib_)->outlineKinds(0));

    // Both start at 7, a value no path here contains, so an output left unwritten would show.
    // Index 12 is accepted although the font has three glyphs: parsing reads the path and does not
    // check that the glyph exists.
    int fid = 7;
    int cid = 7;
    font->parseGlyphNodePath("/KVTBE/CharacterList#12/PointList", &fid, &cid);
    EXPECT_EQ(0, fid);
    EXPECT_EQ(12, cid);
    font->parseGlyphNodePath("/KVTBE/FontHeader", &fid, &cid);
    EXPECT_EQ(0, fid);
    EXPECT_EQ(-1, cid);
    // 99999999999 does not fit a 32-bit int, and the result must be -1 rather than a wrapped
    // number that could name some glyph.
    font->parseGlyphNodePath("/KVTBE/CharacterList#99999999999", &fid, &cid);
    EXPECT_EQ(-1, cid);
}

TEST_F(FontFileTest, MetricsAndOutlines)
{
    auto font = open(be_);
    double em = 0;
    double out[10] = {};
    int kinds = 0;
    EXPECT_EQ(1, font->fontMetrics(0, &em, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7],
                                   &out[8], &out[9], &kinds));
    EXPECT_EQ(fixture_body_size, em);
    // The 700s are the cap height from the header. The interface defaults give 500 in those places
    // for an em of 1000, so this shows that the font's own value is used.
    const double expected[10] = {0, -250, 1000, 750, 700, -200, 700, -200, 700, 200};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expected[i], out[i]) << "out" << i + 1;
    EXPECT_EQ(10, kinds);

    double lsb = -1, rsb = -1, tsb = -1, xMin = -1, yMin = -1, xMax = -1, yMax = -1;
    EXPECT_TRUE(font->glyphMetrics(0, 1, &lsb, &rsb, &tsb, nullptr, &xMin, &yMin, &xMax, &yMax));
    EXPECT_EQ(20, lsb);
    EXPECT_EQ(80, rsb); // 600 - 20 - 500
    EXPECT_EQ(0, tsb);
    // The block file keeps outlines shifted to XMin 0; LSB carries the offset.
    EXPECT_EQ(0, xMin);
    EXPECT_EQ(500, xMax);
    EXPECT_EQ(600, yMax);

    // Index 3 is one past the last glyph. Its number lookup gives -1, which the message prints as
    // unsigned, hence 4294967295. LSB held 20 from the call before, so the 0 below shows that a
    // failed call still resets its output.
    const Captured out2 = capture_output([&] { EXPECT_FALSE(font->glyphMetrics(0, 3, &lsb, nullptr, nullptr, nullptr,
                                                                                 nullptr, nullptr, nullptr, nullptr)); });
    EXPECT_NE(std::string::npos, out2.out.find("[ERROR] load metrics failed for kvt number 4294967295."));
    EXPECT_EQ(0, lsb);

    std::unique_ptr<QKVTffOutline> bezier(font->createOutline(0, 1, 100, 100, 1, 1, 0));
    ASSERT_NE(nullptr, bezier);
    EXPECT_EQ(QKVTffOutline::BezierOutline, bezier->outlineKind());
    // Two contours of four corners, each closed by one further point, make 2 * 5 = 10.
    EXPECT_EQ(10, rwb_num_points(bezier->buffer));
    auto tv = open(tv_);
    std::unique_ptr<QKVTffOutline> torvek(tv->createOutline(0, 2, 100, 100, 1, 1, 0));
    ASSERT_NE(nullptr, torvek);
    EXPECT_EQ(QKVTffOutline::TorvekOutline, torvek->outlineKind());
    std::unique_ptr<QKVTffOutline> chunked(open(ib_)->createOutline(0, 0, 100, 100, 1, 1, 0));
    ASSERT_NE(nullptr, chunked);
    EXPECT_EQ(QKVTffOutline::BezierOutline, chunked->outlineKind());
}

TEST_F(FontFileTest, TreeShowsHeadersAndLists)
{
    auto font = open(be_);
    ASSERT_EQ(1, font->childNodes(3).size());
    EXPECT_EQ(QByteArray("KVTBE"), QKVTffTV::mainNode(font.get())->nodeName());
    // -12.5 degrees are kept in tenths.
    EXPECT_EQ(-125, value_at(*font, "/KVTBE/FontHeader/ItalicAngle")->integerValue());
    EXPECT_EQ(3, value_at(*font, "/KVTBE/FontHeader/NumChars")->integerValue());
    // In the access mask 1 stands for reading and 2 for writing. Masking with 3 and getting 1
    // means the value can be read but not changed, as suits a count that follows from the glyphs.
    EXPECT_EQ(1, value_at(*font, "/KVTBE/FontHeader/NumChars")->access() & 3);
    EXPECT_EQ(1, value_at(*font, "/KVTBE/FontHeader/FormatId")->access() & 3);
    EXPECT_EQ(2, value_at(*font, "/KVTBE/FontHeader/FontNumber")->access() & 2);

    EXPECT_EQ(70, value_at(*font, "/KVTBE/CharacterList#2/KVTNumber")->integerValue());
    EXPECT_EQ(10, value_at(*font, "/KVTBE/CharacterList#1/CharacterHeader/NumDigs")->integerValue());
    EXPECT_EQ(600.0, value_at(*font, "/KVTBE/CharacterList#1/CharacterHeader/TWidth")->floatValue());
    auto *list = qobject_cast<QKVTffList *>(font->resolveNodePath("/KVTBE/CharacterList#1/ContourHeader", 3));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2u, list->itemCount());
    // Contour and point indexes start at 0. The first contour takes points 0 to 4, so the second
    // begins at 5 and has five points of its own.
    EXPECT_EQ(5, value_at(*font, "/KVTBE/CharacterList#1/ContourHeader#1/FirstPoint")->integerValue());
    EXPECT_EQ(5, value_at(*font, "/KVTBE/CharacterList#1/ContourHeader#1/NumberOfPoints")->integerValue());
    // The corner was written at x = 520 and reads as 500, because the stored outline is shifted
    // left by the LSB of 20.
    EXPECT_EQ(500.0, value_at(*font, "/KVTBE/CharacterList#1/PointList#2/X")->floatValue());
    EXPECT_EQ(RWB_ANCHOR, value_at(*font, "/KVTBE/CharacterList#1/PointList#2/K")->integerValue());

    // The empty glyph has no points to select.
    capture_output([&] { EXPECT_EQ(nullptr, value_at(*font, "/KVTBE/CharacterList#0/PointList#0/X")); });
    EXPECT_EQ(font->glyphPointListNode(0, 1), font->resolveNodePath("/KVTBE/CharacterList#1/PointList", 3));
}

TEST_F(FontFileTest, PointEditReachesTheFile)
{
    {
        auto font = open(be_);
        QKVTffValue *x = value_at(*font, "/KVTBE/CharacterList#1/PointList#2/X");
        ASSERT_NE(nullptr, x);
        // One moved point also affects values derived from the outline, so the glyph's header and
        // contour list are announced before the point itself. The comparison fixes this order as
        // well as the paths.
        const auto paths = announced(*font, [&] { x->setText("123"); });
        const std::vector<std::string> expected = {"/KVTBE/CharacterList#1/CharacterHeader",
                                                   "/KVTBE/CharacterList#1/ContourHeader",
                                                   "/KVTBE/CharacterList#1/PointList#2/X"};
        EXPECT_EQ(expected, paths);
        EXPECT_TRUE(font->changedFlag());
        // The edit put the glyph buffer into the cache; a successful store writes it, drops it
        // from the cache and clears the changed flag. A buffer pointer from cachedGlyph must
        // therefore not be kept across a store.
        ASSERT_NE(nullptr, font->cachedGlyph(1));
        EXPECT_EQ(123.0f, rwb_x(font->cachedGlyph(1))[2]);
        capture_output([&] { font->store(); });
        EXPECT_FALSE(font->changedFlag());
        EXPECT_EQ(nullptr, font->cachedGlyph(1));
    }
    // The first font object is gone by now, so these values come from the file and not from its
    // cache. Point 1 shares the old x of 500 and shows that only the chosen point moved.
    auto reopened = open(be_);
    EXPECT_EQ(123.0, value_at(*reopened, "/KVTBE/CharacterList#1/PointList#2/X")->floatValue());
    EXPECT_EQ(500.0, value_at(*reopened, "/KVTBE/CharacterList#1/PointList#1/X")->floatValue());
}

TEST_F(FontFileTest, WidthEditRecomputesTheRightSideBearing)
{
    auto font = open(be_);
    QKVTffValue *width = value_at(*font, "/KVTBE/CharacterList#1/CharacterHeader/TWidth");
    ASSERT_NE(nullptr, width);
    // RSB is width minus LSB minus outline width: 900 - 20 - 500 = 380. LSB and outline stay as
    // they are, and RSB is announced before the width.
    const auto paths = announced(*font, [&] { width->setText("900"); });
    const std::vector<std::string> expected = {"/KVTBE/CharacterList#1/CharacterHeader/RSB",
                                               "/KVTBE/CharacterList#1/CharacterHeader/TWidth"};
    EXPECT_EQ(expected, paths);
    EXPECT_EQ(380.0, value_at(*font, "/KVTBE/CharacterList#1/CharacterHeader/RSB")->floatValue());

    // A glyph without points splits its width evenly, whatever LSB held.
    value_at(*font, "/KVTBE/CharacterList#0/CharacterHeader/LSB")->setText("7");
    // With no outline to measure, both bearings become half the width, 500 / 2 = 250, and the 7
    // just set is overwritten.
    capture_output([&] { value_at(*font, "/KVTBE/CharacterList#0/CharacterHeader/TWidth")->setText("500"); });
    EXPECT_EQ(250.0, value_at(*font, "/KVTBE/CharacterList#0/CharacterHeader/LSB")->floatValue());
    EXPECT_EQ(250.0, value_at(*font, "/KVTBE/CharacterList#0/CharacterHeader/RSB")->floatValue());

    // The number is shown but never renumbers the glyph.
    capture_output([&] {
        // The new number is dropped on store: 70 is still found at index 2, and the node shows 70
        // again.
        value_at(*font, "/KVTBE/CharacterList#2/KVTNumber")->setText("71");
        font->store();
    });
    EXPECT_EQ(2, font->glyphIndex(70, 0));
    EXPECT_EQ(70, value_at(*font, "/KVTBE/CharacterList#2/KVTNumber")->integerValue());
}

TEST_F(FontFileTest, HeaderStoreKeepsTheItalicAngle)
{
    {
        auto font = open(be_);
        capture_output([&] {
            value_at(*font, "/KVTBE/FontHeader/CapHeight")->setText("710");
            font->store();
        });
    }
    // A raw handle reads the header without the node layer, so a wrong conversion cannot cancel
    // itself out on the way back. The node holds the angle as -125 tenths, and the file must hold
    // -12.5 even though only the cap height was edited.
    std::unique_ptr<rws_font, void (*)(rws_font *)> raw(rws_new(0), [](rws_font *f) { rws_delete(&f); });
    ASSERT_EQ(0, rws_open(raw.get(), be_.toLocal8Bit().constData(), "be", RWS_OPEN_READ_ONLY));
    int cap = 0;
    double angle = 0;
    rws_font_header(raw.get(), RWS_HEADER_GET, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    &cap, nullptr, nullptr, nullptr, nullptr, nullptr, &angle, nullptr, nullptr);
    EXPECT_EQ(710, cap);
    EXPECT_EQ(fixture_italic_angle, angle);
}

TEST_F(FontFileTest, FailedWritesKeepTheEdit)
{
    auto font = open(ib_);
    ASSERT_EQ(2, font->glyphCount(0));
    const std::vector<TestPoint> triangle = polygon({{0, 0}, {300, 0}, {150, 400}});
    BufferPtr source = make_buffer(triangle, 400, 0);
    QKVTffBezierOutline outline(rwb_num_points(source.get()), rwb_x(source.get()), rwb_y(source.get()),
                                rwb_point_types(source.get()), 400, 0, 1000);
    // Setting the outline succeeds because it only changes the cached glyph. The failure comes
    // later, when store tries to write that glyph to the ib file.
    capture_output([&] { EXPECT_TRUE(font->setOutline(0, 0, &outline)); });
    EXPECT_TRUE(font->changedFlag());
    const Captured out = capture_output([&] { font->store(); });
    // The message names the glyph by its number 65, while the calls here use its index 0.
    EXPECT_NE(std::string::npos, out.out.find("[ERROR] rwbs_write(65) failed with status code 110."));
    // The edit stays cached and the file stays changed, so nothing is lost silently.
    EXPECT_TRUE(font->changedFlag());
    ASSERT_NE(nullptr, font->cachedGlyph(0));
    // The cached glyph is the new triangle: three corners and the closing point.
    EXPECT_EQ(4, rwb_num_points(font->cachedGlyph(0)));
}

TEST_F(FontFileTest, SetOutlineCachesTheGlyphUntilStored)
{
    {
        auto font = open(be_);
        std::unique_ptr<QKVTffOutline> outline(font->createOutline(0, 2, 100, 100, 1, 1, 0));
        ASSERT_NE(nullptr, outline);
        // The outline has a buffer of its own, so moving a point in it does not touch the font
        // until setOutline hands it back.
        rwb_x(outline->buffer)[1] = 310;
        std::vector<std::string> paths = announced(*font, [&] { EXPECT_TRUE(font->setOutline(0, 2, outline.get())); });
        // A replaced outline is announced once for the root path, whereas a single point edit
        // names the nodes it touches.
        EXPECT_EQ(std::vector<std::string>{"/"}, paths);
        EXPECT_NE(nullptr, font->cachedGlyph(2));
        capture_output([&] { font->store(); });
    }
    auto reopened = open(be_);
    EXPECT_EQ(310.0, value_at(*reopened, "/KVTBE/CharacterList#2/PointList#1/X")->floatValue());
}

TEST_F(FontFileTest, GlyphBuffersChangeHands)
{
    auto font = open(be_);
    capture_output([&] { EXPECT_EQ(nullptr, font->loadGlyph(5, nullptr)); });
    // A glyph that is not cached is read into a new buffer, which the caller owns until
    // replaceGlyph takes it over. Loading alone does not cache it.
    rwb_buffer *read = font->loadGlyph(1, nullptr);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(nullptr, font->cachedGlyph(1));
    font->replaceGlyph(1, read, true); // cached without a copy
    EXPECT_EQ(read, font->cachedGlyph(1));
    // Once cached, the same buffer is returned again and belongs to the font, so a caller must not
    // free it.
    EXPECT_EQ(read, font->loadGlyph(1, nullptr));
    rwb_buffer *other = font->loadGlyph(2, nullptr);
    // The call takes the buffer over in this case too, so the pointer is dead afterwards and must
    // not be used or freed again.
    font->replaceGlyph(2, other, false); // freed: not cached
    EXPECT_EQ(nullptr, font->cachedGlyph(2));
}

TEST_F(FontFileTest, LinkedFontIsReadAsItsTarget)
{
    const QString link = path("alias.be");
    ASSERT_TRUE(QFile::link(tv_, link));
    auto font = open(link);
    // The format follows the link's target, a tv font, although the link's own name ends in .be.
    EXPECT_EQ(QByteArray("KVTTV"), QKVTffTV::formatIdName(font->fontHandle()));
    EXPECT_EQ(12, font->outlineKinds(0));
    EXPECT_EQ(3, font->glyphCount(0));
}

// The font file opens a glyph data library font with the suffix the format code comes from; a
// font of every such format must open as that format.
TEST_F(FontFileTest, EveryStorageFormatOpensAsItsCode)
{
    using namespace QKVTffFileFormat;
    for (const Format &format : formats) {
        if (!isStorageFont(format.code))
            continue;
        const int code = format.code;
        const char *suffix = format.suffix;
        SCOPED_TRACE(suffix);
        const glyphlib::format::format_row *row = glyphlib::format::find_handle_format(suffix);
        ASSERT_NE(nullptr, row);
        const QString name = path(QStringLiteral("empty.") + QString::fromLatin1(suffix));
        // Chunked formats get their file from the chunk fixture; the others are created empty
        // through a raw handle, which is closed before the font object opens the file.
        if (row->layer == glyphlib::format::file_layer::chunked) {
            make_font(name.toStdString(), 1);
        } else {
            std::unique_ptr<rws_font, void (*)(rws_font *)> raw(rws_new(0), [](rws_font *f) { rws_delete(&f); });
            ASSERT_EQ(0, rws_open(raw.get(), QFile::encodeName(name).constData(), suffix, RWS_OPEN_READ_WRITE_CREATE));
            ASSERT_EQ(0, rws_close(raw.get()));
        }
        auto font = open(name);
        ASSERT_TRUE(rws_is_open(font->fontHandle()));
        EXPECT_EQ(code, font->fileFormat());
        EXPECT_TRUE(QKVTffTV::hasTVFormat(font.get()));
        // The format name is KVT and the suffix in capitals, so be gives KVTBE, the first part of
        // that font's node paths.
        EXPECT_EQ(QByteArray("KVT") + QByteArray(suffix).toUpper(), QKVTffTV::formatIdName(font->fontHandle()));
    }
}

TEST_F(FontFileTest, OverlongPathIsRefused)
{
    // The directory name has 200 bytes and the file name 63, each below the usual limit of 255 for
    // one name. Only the whole path is too long: 200 + 1 + 63 = 264 even without the scratch
    // directory.
    QString name = path(QString(200, QLatin1Char('d')));
    ASSERT_TRUE(QDir().mkpath(name));
    name += "/" + QString(60, QLatin1Char('f')) + ".be";
    ASSERT_TRUE(QFile::copy(be_, name));
    ASSERT_GT(QFile::encodeName(name).size(), 255);
    std::unique_ptr<QKVTffTV> font;
    const Captured out = capture_output([&] { font = open(name); });
    EXPECT_NE(std::string::npos, out.out.find("longer than 255 bytes"));
    EXPECT_FALSE(rws_is_open(font->fontHandle()));
    EXPECT_EQ(0, font->glyphCount(0));
}

TEST_F(FontFileTest, BrowsingEveryItemAndClosingLeavesNothingBehind)
{
    for (const QString &name : {be_, tv_, ib_}) {
        auto font = open(name);
        const QByteArray id = QKVTffTV::formatIdName(font->fontHandle());
        capture_output([&] {
            for (int c = 0; c < font->glyphCount(0); ++c) {
                const QByteArray item = "/" + id + "/CharacterList#" + QByteArray::number(c);
                auto *points = qobject_cast<QKVTffList *>(font->resolveNodePath(item + "/PointList", 3));
                // Inside the lambda a failed assertion leaves only the lambda; the edit and the
                // close below still run.
                ASSERT_NE(nullptr, points);
                for (uint32_t p = 0; p < points->itemCount(); ++p)
                    font->resolveNodePath(item + "/PointList#" + QByteArray::number(p) + "/X", 3);
                font->resolveNodePath(item + "/ContourHeader#0/Direction", 3);
                font->resolveNodePath(item + "/CharacterHeader/RSB", 3);
            }
        });
        // Leaving an edited item cached and closing without a store must free it too.
        value_at(*font, "/" + id + "/CharacterList#1/PointList#1/Y")->setText("5");
        capture_output([&] { font->close(); });
        EXPECT_EQ(0, font->glyphCount(0));
    }
}

TEST_F(FontFileTest, StoringAnUnchangedItemTwiceKeepsItReadable)
{
    auto font = open(be_);
    // Reading a value makes the item load its glyph: 400 - 0 - 300 gives an RSB of 100. The same
    // read after the two stores would fail if a store had left the item with a freed buffer.
    EXPECT_EQ(100.0, value_at(*font, "/KVTBE/CharacterList#2/CharacterHeader/RSB")->floatValue());
    QKVTffNode *list = font->resolveNodePath("/KVTBE/CharacterList#2", 3);
    ASSERT_NE(nullptr, list);
    // The item's read buffer is not cached: a store must neither free it under the item nor leak it.
    list->store();
    list->store();
    EXPECT_EQ(nullptr, font->cachedGlyph(2));
    EXPECT_EQ(100.0, value_at(*font, "/KVTBE/CharacterList#2/CharacterHeader/RSB")->floatValue());
    capture_output([&] { font->store(); });
    EXPECT_FALSE(font->changedFlag());
    EXPECT_EQ(150.0, value_at(*font, "/KVTBE/CharacterList#2/PointList#2/X")->floatValue());
}
