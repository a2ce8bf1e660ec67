// The record codecs: be, tv, ro and sb points and metrics in record words and back, and the sc
// byte stream of run rows.
#include <gtest/gtest.h>

#include <cmath>

#include "glyphlib/blockfile/outline_record_codecs.h"
#include "glyphlib/blockfile/sc_record_codec.h"
#include "tests/glyphlib/blockfile/block_font_fixture.h"

using namespace block_test;

namespace {

using codec_fn = int (*)(int, int16_t *, int, float *, int16_t *, int, int16_t *, float *, float *, int, int &);

// Carries a record from an encode to the following decode. The word array keeps its full size, so
// a smaller capacity passed to encode is a limit the codec must respect, not the end of the
// memory.
struct coded {
    std::vector<int16_t> words = std::vector<int16_t>(kFontWords, 0);
    int status = -1;
};

// Encodes the buffer (header updated first) into point words; the buffer keeps the record's header.
int encode(codec_fn codec, rwb_buffer *b, coded &c, int capacity = kFontWords)
{
    rwb_update_header(b, 0, 1);
    return codec(RWS_ENCODE, c.words.data(), capacity, b->header.data(), b->contours.data(), b->contour_capacity,
                 b->codes.data(), b->x.data(), b->y.data(), b->capacity, c.status);
}

int decode(codec_fn codec, rwb_buffer *b, coded &c)
{
    const int s = codec(RWS_DECODE, c.words.data(), kFontWords, b->header.data(), b->contours.data(),
                        b->contour_capacity, b->codes.data(), b->x.data(), b->y.data(), b->capacity, c.status);
    // The codec is given the header but not the buffer's count, so the number of points it read is
    // carried over here; without this, count would keep its value from before the decode.
    b->count = static_cast<int>(b->header[RWB_H_NUMDIGS]);
    return s;
}

TEST(BeCodec, PointsStoredRelativeToTheMinimumWithTheCodeInTheSigns)
{
    // Minimum x is 20 and minimum y is -10. Each word stores the distance from the minimum plus 1,
    // so that even a distance of 0 can carry a sign, and the signs give the code: start is (-,+),
    // anchor (-,-), control (+,+). Point 1 at (120, -10) is 100 and 0 away, hence -101 and -1; the
    // control point at (120, 40) gives 101 and 51.
    BufferPtr b = make_buffer({{RWB_START, 20, -10}, {RWB_ANCHOR, 120, -10}, {RWB_CONTROL, 120, 40}, {RWB_ANCHOR, 20, -10}});
    coded c;
    ASSERT_EQ(encode(be_record_codec, b.get(), c), 0);
    EXPECT_EQ(c.words[2], -1);
    EXPECT_EQ(c.words[3], 1);
    EXPECT_EQ(c.words[4], -101);
    EXPECT_EQ(c.words[5], -1);
    EXPECT_EQ(c.words[6], 101);
    EXPECT_EQ(c.words[7], 51);
    EXPECT_EQ(b->header[RWB_H_XMIN], 0);
    EXPECT_EQ(b->header[RWB_H_XMAX], 100);
    EXPECT_EQ(b->header[RWB_H_YMIN], -10);
    EXPECT_EQ(b->header[RWB_H_UNIT], 1);
    EXPECT_EQ(c.words[1], 10) << "Lp = 2 * 4 + 2";

    BufferPtr back = make_buffer();
    // A new buffer has no arrays until it is allocated. Header and contour table are copied over
    // because the point words contain distances only: the y minimum has to come from the header.
    rwb_alloc(back.get());
    back->header = b->header;
    back->contours = b->contours;
    ASSERT_EQ(decode(be_record_codec, back.get(), c), 0);
    EXPECT_EQ(points_of(back.get()),
              (std::vector<TestPoint>{{RWB_START, 0, -10}, {RWB_ANCHOR, 100, -10}, {RWB_CONTROL, 100, 40}, {RWB_ANCHOR, 0, -10}}));
}

struct soft_anchor_case {
    const char *name;
    codec_fn codec;
    int16_t before;
    int16_t read_back;
};

class SoftAnchors : public ::testing::TestWithParam<soft_anchor_case> {};

// A be record keeps a soft anchor that follows a control point but turns one that follows an
// anchor into a plain anchor; tv keeps both. Index 2 is the soft anchor in all four cases.
TEST_P(SoftAnchors, ReadBackAsTheFormatKeepsThem)
{
    const soft_anchor_case &p = GetParam();
    BufferPtr b = make_buffer({{RWB_START, 0, 0}, {p.before, 50, 0}, {RWB_SOFT_ANCHOR, 100, 0}, {RWB_ANCHOR, 0, 0}});
    coded c;
    ASSERT_EQ(encode(p.codec, b.get(), c), 0);
    ASSERT_EQ(decode(p.codec, b.get(), c), 0);
    EXPECT_EQ(b->codes[2], p.read_back);
}

INSTANTIATE_TEST_SUITE_P(Formats, SoftAnchors,
                         ::testing::Values(soft_anchor_case{"be_after_anchor", be_record_codec, RWB_ANCHOR, RWB_ANCHOR},
                                           soft_anchor_case{"be_after_control", be_record_codec, RWB_CONTROL, RWB_SOFT_ANCHOR},
                                           soft_anchor_case{"tv_after_anchor", tv_record_codec, RWB_ANCHOR, RWB_SOFT_ANCHOR},
                                           soft_anchor_case{"tv_after_control", tv_record_codec, RWB_CONTROL, RWB_SOFT_ANCHOR}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TvCodec, WideGlyphGetsAUnitAndReadsBackInFontUnits)
{
    // The width of 40000 is above 32767, the most an int16_t holds, so values are divided by a
    // unit of 2: the width becomes 20000, and x 30000 becomes 15000, stored as -(15000 + 1).
    BufferPtr b = make_buffer({{RWB_START, 0, 0}, {RWB_ANCHOR, 30000, 0}, {RWB_ANCHOR, 0, 0}}, 40000, 10);
    coded c;
    ASSERT_EQ(encode(tv_record_codec, b.get(), c), 0);
    EXPECT_EQ(b->header[RWB_H_UNIT], 2);
    EXPECT_EQ(b->header[RWB_H_TWIDTH], 20000);
    EXPECT_EQ(c.words[4], -15001);
    ASSERT_EQ(decode(tv_record_codec, b.get(), c), 0);
    EXPECT_EQ(b->header[RWB_H_TWIDTH], 40000);
    EXPECT_EQ(b->header[RWB_H_UNIT], 1);
    EXPECT_EQ(b->x[1], 30000);
}

TEST(TvCodec, MetricsAreRoundedAndXShiftedByXMin)
{
    // The smallest x is 40, so x 40 and 90 become 0 and 50 in the caller's own array, and the
    // width 500.5 is rounded up to 501. A caller that needs the original values has to save them
    // before encoding.
    BufferPtr b = make_buffer({{RWB_START, 40, 5}, {RWB_ANCHOR, 90, 5}, {RWB_ANCHOR, 40, 5}}, 500.5, 0);
    coded c;
    ASSERT_EQ(encode(tv_record_codec, b.get(), c), 0);
    EXPECT_EQ(b->header[RWB_H_TWIDTH], 501);
    EXPECT_EQ(b->x[0], 0) << "tv moves the caller's x by XMin";
    EXPECT_EQ(b->header[RWB_H_XMAX], 50);
}

TEST(TvCodec, PointsOutsideEveryContourAreRefused)
{
    BufferPtr b = make_buffer({{RWB_ANCHOR, 5, 5}, {RWB_START, 0, 0}, {RWB_ANCHOR, 50, 0}, {RWB_ANCHOR, 0, 0}});
    coded c;
    EXPECT_EQ(encode(tv_record_codec, b.get(), c), RWS_BLOCK_CAPACITY);
    EXPECT_EQ(encode(be_record_codec, b.get(), c), 0) << "be counts leading points to its first contour";
}

TEST(TvCodec, FortyThousandPointsStoreMinusTheContourCount)
{
    BufferPtr b = make_buffer();
    ASSERT_EQ(rwb_resize(b.get(), 1, 40000), 0);
    std::vector<int16_t> codes(40000, RWB_ANCHOR);
    std::vector<float> x(40000), y(40000);
    for (int i = 0; i < 40000; ++i) {
        codes[static_cast<size_t>(i)] = i % 10000 == 0 ? RWB_START : RWB_ANCHOR;
        x[static_cast<size_t>(i)] = static_cast<float>(i % 100);
        y[static_cast<size_t>(i)] = static_cast<float>(i % 10000 / 100);
    }
    rwb_set_points(b.get(), 40000, codes.data(), x.data(), y.data());
    coded c;
    ASSERT_EQ(encode(tv_record_codec, b.get(), c), 0);
    // 40000 does not fit in a 16-bit word, so the header gets minus the number of contours
    // instead. Since -4 alone does not lead back to 40000, decoding needs more than the header,
    // such as the contour table with its four counts of 10000.
    EXPECT_EQ(b->header[RWB_H_NUMDIGS], -4);
    ASSERT_EQ(decode(tv_record_codec, b.get(), c), 0);
    EXPECT_EQ(b->header[RWB_H_NUMDIGS], 40000);
    EXPECT_EQ(b->x[39999], 99);
}

TEST(SbCodec, EmptyContourTableAndTheCountFromNumDigs)
{
    BufferPtr b = make_buffer({{RWB_START, 0, 0}, {RWB_CONTROL, 7, 3}, {RWB_ANCHOR, 0, 0}});
    coded c;
    ASSERT_EQ(encode(sb_record_codec, b.get(), c), 0);
    // The contour table is reduced to its length, 0 * 2048 + 2: the two length words and no entry.
    // With no contours to count from, decoding depends on the point count in the header.
    EXPECT_EQ(b->contours[0], 0);
    EXPECT_EQ(b->contours[1], 2);
    ASSERT_EQ(decode(sb_record_codec, b.get(), c), 0);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->x[1], 7);
}

TEST(RoCodec, PointsWithoutXKeepTheirRoundedY)
{
    // The point with code -1 is stored with a first word of 0, which decodes back to code -1 and x
    // 0. Its y is rounded from 123.6 to 124, and the fraction is not recovered.
    BufferPtr b = make_buffer({{RWB_START, 0, 0}, {-1, 0, 123.6f}, {RWB_ANCHOR, 10, 0}, {RWB_ANCHOR, 0, 0}});
    coded c;
    ASSERT_EQ(encode(ro_record_codec, b.get(), c), 0);
    EXPECT_EQ(c.words[4], 0);
    EXPECT_EQ(c.words[5], 124);
    ASSERT_EQ(decode(ro_record_codec, b.get(), c), 0);
    EXPECT_EQ(b->codes[1], -1);
    EXPECT_EQ(b->x[1], 0);
    EXPECT_EQ(b->y[1], 124);
}

TEST(OutlineCodecs, CapacityAndUnstorableValues)
{
    BufferPtr b = glyph(0, 0, 100);
    coded c;
    EXPECT_EQ(encode(be_record_codec, b.get(), c, 2 * 7 + 1), RWS_BLOCK_CAPACITY);
    EXPECT_EQ(encode(be_record_codec, b.get(), c, 2 * 7 + 2), 0);
    BufferPtr huge = glyph(0, 0, 100, 1e12);
    EXPECT_EQ(encode(tv_record_codec, huge.get(), c), RWS_BLOCK_CAPACITY) << "no unit word holds that";
    BufferPtr nan = glyph(0, 0, 100, std::nan(""));
    EXPECT_EQ(encode(tv_record_codec, nan.get(), c), 0);
    EXPECT_EQ(b->header[RWB_H_UNIT], 1);
    // A damaged record: the point words shorter than the contour table's counts.
    ASSERT_EQ(encode(be_record_codec, b.get(), c), 0);
    // A length of 6 leaves words for two points, (6 - 2) / 2, while the contour table still counts
    // seven, so the decoder has to stop instead of reading past the record.
    c.words[1] = 6;
    EXPECT_EQ(decode(be_record_codec, b.get(), c), RWS_BLOCK_READ_FAILED);
}

// --- sc ---------------------------------------------------------------------------------------

std::vector<int> stream_bytes(const std::vector<int16_t> &words)
{
    std::vector<int> bytes;
    const int lp = words[0] * 2048 + words[1];
    // w counts words from 1, as the length does, so 3 is the first word after the length pair. The
    // high byte comes first; the unsigned cast keeps a word such as 0xFD00 from bringing in sign
    // bits.
    for (int w = 3; w <= lp; ++w) {
        const auto u = static_cast<uint16_t>(words[static_cast<size_t>(w - 1)]);
        bytes.push_back(u >> 8);
        bytes.push_back(u & 0xFF);
    }
    return bytes;
}

int sc_encode(rwb_buffer *b, coded &c, bool without_repeats = false, int capacity = kFontWords)
{
    rwb_update_header(b, 0, 1);
    return sc_record_codec(RWS_ENCODE, c.words.data(), capacity, b->header.data(), b->contours.data(),
                           b->contour_capacity, b->run_words, b->run_word_capacity, b->row_table, c.status,
                           without_repeats);
}

int sc_decode(rwb_buffer *b, coded &c)
{
    return sc_record_codec(RWS_DECODE, c.words.data(), kFontWords, b->header.data(), b->contours.data(),
                           b->contour_capacity, b->run_words, b->run_word_capacity, b->row_table, c.status, false);
}

struct sc_case {
    const char *name;
    std::vector<std::vector<int16_t>> rows;
    bool without_repeats;
    std::vector<int> bytes;
};

class ScStream : public ::testing::TestWithParam<sc_case> {};

TEST_P(ScStream, EncodesToTheBytesAndDecodesToTheRows)
{
    // A row is a list of differences ended by 0, counted from position 1: {5, 9} gives 4, 4, 0.
    // Values from 128 up take two bytes, 128 + value / 128 and value % 128, so 200 becomes 129,
    // 72. An odd number of values before the 0 makes the last one a repeat count: three rows {5,
    // 9} give 4, 4, 2, 0, and five empty rows give 4, 0. A leading 0 is a value, not an end. One
    // more 0 fills a half-used last word.
    const sc_case &p = GetParam();
    BufferPtr b = sc_glyph(p.rows);
    coded c;
    ASSERT_EQ(sc_encode(b.get(), c, p.without_repeats), 0);
    EXPECT_EQ(stream_bytes(c.words), p.bytes);
    BufferPtr back = sc_glyph({});
    back->header = b->header;
    ASSERT_EQ(sc_decode(back.get(), c), 0);
    EXPECT_EQ(sc_rows(back.get()), p.rows);
    EXPECT_EQ(back->row_table.get(1), static_cast<int>(p.rows.size()));
}

using rows = std::vector<std::vector<int16_t>>;
INSTANTIATE_TEST_SUITE_P(
    Rows, ScStream,
    ::testing::Values(sc_case{"no_rows", {}, false, {}},
                      sc_case{"one_row", {{5, 9}}, false, {4, 4, 0, 0}},
                      sc_case{"three_equal_rows", rows(3, {5, 9}), false, {4, 4, 2, 0}},
                      sc_case{"three_rows_without_repeats", rows(3, {5, 9}), true, {4, 4, 0, 4, 4, 0, 4, 4, 0, 0}},
                      sc_case{"five_empty_rows", rows(5), false, {4, 0}},
                      sc_case{"wide_difference", {{1, 201}}, false, {0, 129, 72, 0}},
                      sc_case{"mixed", {{2, 3, 10, 20}, {}, {2, 3, 10, 20}, {2, 3, 10, 20}}, false,
                              {1, 1, 7, 10, 0, 0, 0, 1, 1, 7, 10, 1, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScCodec, WithoutRowsTheStreamIsEmpty)
{
    BufferPtr b = sc_glyph({});
    coded c;
    ASSERT_EQ(sc_encode(b.get(), c), 0);
    EXPECT_EQ(c.words[1], 2);
    EXPECT_EQ(b->header[RWB_H_LENGTH_LO], 2 + 2 + 3 + 12 + 2);
}

TEST(ScCodec, RefusesWhatTheStreamCannotHold)
{
    struct refusal {
        const char *name;
        rows input;
        int status;
    };
    // Two bytes hold at most 127 * 128 + 127 = 16383. From 1 to 16385 is 16384, and 16385 equal
    // rows need a repeat count of 16384. Two equal positions would give a difference of 0, which
    // ends a row, and an odd number of positions would read as a repeat count.
    const refusal cases[] = {
        {"difference_above_16383", {{1, 16385}}, RWS_BLOCK_CAPACITY},
        {"odd_row", {{1, 2, 3}}, RWS_BLOCK_CAPACITY},
        {"not_increasing", {{5, 5}}, RWS_BLOCK_CAPACITY},
        {"repeat_count_above_16383", rows(16385, {1, 2}), RWS_BLOCK_CAPACITY},
    };
    for (const refusal &r : cases) {
        BufferPtr b = sc_glyph(r.input);
        coded c;
        EXPECT_EQ(sc_encode(b.get(), c), r.status) << r.name;
    }
    BufferPtr wide = sc_glyph({{5, 9}}, 40000);
    coded c;
    EXPECT_EQ(sc_encode(wide.get(), c), RWS_BLOCK_SC_UNIT);
    BufferPtr b = sc_glyph({{5, 9}});
    EXPECT_EQ(sc_encode(b.get(), c, false, 3), RWS_BLOCK_CAPACITY);
    // Entries 0 and 1 of the row table hold totals, which leaves room for size - 2 rows, so a row
    // count equal to the size claims two more than fit.
    b->row_table.set(1, b->row_table.size());
    EXPECT_EQ(sc_encode(b.get(), c), RWS_BLOCK_CAPACITY) << "a row table longer than its view";
}

TEST(ScCodec, WhatEncodesDecodesBackAtTheEdges)
{
    // Positions run up to 31999, below the terminator; differences and counts up to 16383. A repeat
    // count is a count, whatever a position it would make if added.
    struct edge {
        const char *name;
        rows input;
        bool without_repeats;
        int status; // of the encoding; a record that encodes decodes back to the same rows
    };
    auto with = [](rows a, const rows &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In three rows {15999, 31998} the count 2 would make 32000 if taken for a difference, and
    // must not be refused for that. 129 rows give a count of 128, the first that needs two bytes.
    // {16001, 32001} has a difference of 16000, which would fit, so the position alone causes the
    // refusal.
    const edge cases[] = {
        {"first position 1", {{1, 2}}, false, 0},
        {"largest difference", {{16384, 31999}}, false, 0},
        {"highest positions once", {{16001, 31999}}, false, 0},
        {"highest positions twice", rows(2, {16001, 31999}), false, 0},
        {"highest positions twice without repeats", rows(2, {16001, 31999}), true, 0},
        {"count reaching the terminator", rows(3, {15999, 31998}), false, 0},
        {"two-byte count", rows(129, {16000, 31999}), false, 0},
        {"largest count", rows(16384, {16001, 31999}), false, 0},
        {"four positions up to 31999, repeated", rows(2, {2, 3, 16001, 31999}), false, 0},
        {"empty rows around the highest row", with(with(rows(3), rows(2, {16001, 31999})), rows(2)), false, 0},
        {"position above the terminator", {{16001, 32001}}, false, RWS_BLOCK_CAPACITY},
        {"position above the terminator, repeated", rows(2, {16001, 32001}), false, RWS_BLOCK_CAPACITY},
        {"position 0", {{0, 5}}, false, RWS_BLOCK_CAPACITY},
        {"count above 16383", rows(16385, {16001, 31999}), false, RWS_BLOCK_CAPACITY},
    };
    for (const edge &e : cases) {
        BufferPtr b = sc_glyph(e.input);
        coded c;
        const int encoded = sc_encode(b.get(), c, e.without_repeats);
        EXPECT_EQ(encoded, e.status) << e.name;
        if (encoded != 0)
            continue;
        BufferPtr back = sc_glyph({});
        back->header = b->header;
        EXPECT_EQ(sc_decode(back.get(), c), 0) << e.name;
        EXPECT_EQ(sc_rows(back.get()), e.input) << e.name;
        EXPECT_EQ(back->row_table.get(0), b->row_table.get(0)) << e.name << ": run words in use";
    }
    // A damaged stream whose differences do pass the terminator: 16000 and 16000 make 32001.
    BufferPtr b = sc_glyph({});
    coded c;
    // Written by hand, since the encoder refuses such positions. A length of 5 means three data
    // words, bytes FD 00 FD 00 00 00; FD 00 is (253 - 128) * 128 = 16000, and the next 0 ends the
    // row.
    c.words[1] = 5;
    c.words[2] = static_cast<int16_t>(0xFD00);
    c.words[3] = static_cast<int16_t>(0xFD00);
    c.words[4] = 0;
    EXPECT_EQ(sc_decode(b.get(), c), RWS_BLOCK_READ_FAILED);
    c.words[4] = 0x0100; // the same values followed by a count: 16001 and 32001, twice
    c.words[1] = 5;
    EXPECT_EQ(sc_decode(b.get(), c), RWS_BLOCK_READ_FAILED);
}

TEST(ScCodec, DamagedStreamsAndFullViews)
{
    BufferPtr b = sc_glyph({{5, 9}, {5, 9}});
    coded c;
    ASSERT_EQ(sc_encode(b.get(), c), 0);
    c.words[1] = 3; // the stream now ends inside the row
    EXPECT_EQ(sc_decode(b.get(), c), RWS_BLOCK_READ_FAILED);
    // Twice 16384 empty rows: more rows than the row table holds.
    c.words[2] = static_cast<int16_t>(0xFF7F);
    // The bytes are FF 7F 00 FF 7F 00. Each FF 7F is a count of 16383 with no positions before it,
    // so 16384 empty rows, 32768 together.
    c.words[3] = static_cast<int16_t>(0x00FF);
    c.words[4] = static_cast<int16_t>(0x7F00);
    c.words[1] = 5;
    EXPECT_EQ(sc_decode(b.get(), c), RWS_BLOCK_CAPACITY);
    EXPECT_LE(b->row_table.get(1), b->row_table.size() - 2);
    // The stream is still the one that overflowed, so getting the unit status here shows that the
    // unit is checked before the rows are decoded.
    b->header[RWB_H_UNIT] = 2;
    EXPECT_EQ(sc_decode(b.get(), c), RWS_BLOCK_SC_UNIT);
}

} // namespace
