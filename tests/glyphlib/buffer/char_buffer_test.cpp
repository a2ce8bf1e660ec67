// Character buffer: lifecycle, growth, copies, header update and the flat copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "glyphlib/buffer/buffer_contours.h"
#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/contour_table.h"

namespace {

// Creating a buffer allocates no arrays, and the getters must cope with that: rwb_xmin answers 0
// while the header is still empty. rwb_capacity is the call that triggers the allocation, so the
// sizes below hold only after it.
TEST(CharBuffer, NewBufferIsEmptyAndAllocatesOnFirstUse)
{
    BufferPtr b = make_buffer();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(-1, rwb_char_number(b.get()));
    EXPECT_EQ(0, rwb_num_points(b.get()));
    EXPECT_EQ(0.0, rwb_width(b.get()));
    EXPECT_TRUE(b->header.empty());
    EXPECT_EQ(0.0f, rwb_xmin(b.get()));
    EXPECT_EQ(30000, rwb_capacity(b.get()));
    EXPECT_EQ(6000, b->contour_capacity);
    EXPECT_EQ(100u, b->header.size());
    // Run words are 16 bits wide and lie over the 32-bit x values, two to a float, hence 2 *
    // 30000. Row table entries are 32 bits wide, one to each y.
    EXPECT_EQ(60000, b->run_word_capacity);
    EXPECT_EQ(30000, b->row_table_capacity);
}

// Without a buffer, calls that act return 102, while getters return a neutral value: -1, 0, null
// or the caller's default such as 77. rwb_bbox still writes 0 to the outputs it is given and skips
// null ones.
TEST(CharBuffer, MissingBufferAnswers)
{
    EXPECT_EQ(102, rwb_alloc(nullptr));
    EXPECT_EQ(-1, rwb_char_number(nullptr));
    EXPECT_EQ(-1, rwb_last_error(nullptr));
    EXPECT_EQ(0, rwb_capacity(nullptr));
    EXPECT_EQ(nullptr, rwb_x(nullptr));
    EXPECT_EQ(77, rwb_body_size(nullptr, 77));
    EXPECT_EQ(102, rwb_update_header(nullptr, 0, 0));
    EXPECT_EQ(102, rwb_clear(nullptr));
    EXPECT_EQ(102, rwb_set_body_size(nullptr, 5));
    double v = 9;
    rwb_bbox(nullptr, &v, nullptr, nullptr, nullptr);
    EXPECT_EQ(0.0, v);
    rwb_buffer *none = nullptr;
    rwb_delete(&none);
    rwb_delete(nullptr);
}

TEST(CharBuffer, DeleteSetsPointerToNull)
{
    rwb_buffer *b = rwb_new();
    rwb_capacity(b);
    rwb_delete(&b);
    EXPECT_EQ(nullptr, b);
}

TEST(CharBuffer, SetPointsBeyondCapacityIsRefused)
{
    BufferPtr b = make_buffer({{12, 0, 0}, {13, 10, 0}});
    // One point more than the default capacity. Setting points does not grow the buffer; the
    // caller has to use rwb_resize first, and after a refusal the old two points are still in
    // place.
    std::vector<int16_t> codes(30001, 13);
    std::vector<float> xy(30001, 1.0f);
    EXPECT_EQ(105, rwb_set_points(b.get(), 30001, codes.data(), xy.data(), xy.data()));
    EXPECT_EQ(105, rwb_last_error(b.get()));
    EXPECT_EQ(2, rwb_num_points(b.get()));
}

TEST(CharBuffer, UpdateHeaderOfEmptyCharacter)
{
    struct Case {
        double width;
        float lsb, rsb;
    };
    // With no points there is no extent to measure, so the header splits the width evenly between
    // both sides, 1001 into 500.5 and 500.5. The buffer's own left bearing of 3 is not overwritten
    // by that.
    for (const Case &c : {Case{1000, 500, 500}, Case{1001, 500.5f, 500.5f}, Case{0, 0, 0}}) {
        BufferPtr b = make_buffer();
        rwb_set_metrics(b.get(), 7, c.width, 3);
        EXPECT_EQ(0, rwb_update_header(b.get(), 0, 0));
        EXPECT_EQ(c.lsb, b->header[9]) << c.width;
        EXPECT_EQ(c.rsb, b->header[11]) << c.width;
        EXPECT_EQ(0.0f, b->header[10]);
        EXPECT_EQ(3.0, rwb_lsb(b.get())); // the master value stays
    }
}

TEST(CharBuffer, UpdateHeaderValues)
{
    BufferPtr b = make_buffer(polygon({{-50, -10}, {300, 20}, {100, 700}}), 600, 40);
    // Header values changed by hand are forced back.
    b->header[4] = 9;
    b->header[6] = 9;
    b->header[16] = 9;
    b->header[8] = 1;
    b->number = 66;
    EXPECT_EQ(0, rwb_update_header(b.get(), 0, 0));
    // The extent is 300 - (-50) = 350, and the right bearing is what remains of the width: 600 -
    // 40 - 350 = 210. Entry 7 is 4 because the polygon repeats its first point.
    const std::vector<float> expect = {0, 0, 3, 66, 0, 12, 1, 4, 600, 40, 350, 210, -50, 300, -10, 700, 1};
    EXPECT_EQ(expect, std::vector<float>(b->header.begin(), b->header.begin() + 17));
}

TEST(CharBuffer, UpdateHeaderWithShift)
{
    BufferPtr b = make_buffer(polygon({{-50, 0}, {150, 0}, {150, 100}}), 500, 20);
    // A second argument of 1 moves the points themselves: the smallest x, -50, becomes 0 and 150
    // becomes 200. The left bearing keeps its value of 20.
    EXPECT_EQ(0, rwb_update_header(b.get(), 1, 0));
    EXPECT_EQ(0.0f, b->header[12]);
    EXPECT_EQ(200.0f, b->header[13]);
    EXPECT_EQ(20.0f, b->header[9]);
    EXPECT_EQ(0.0f, rwb_x(b.get())[0]);
    EXPECT_EQ(200.0f, rwb_x(b.get())[1]);
}

TEST(CharBuffer, ResizeGrowsKeepsPointsAndRepointsViews)
{
    BufferPtr b = make_buffer(polygon({{1, 2}, {3, 4}, {5, 6}}));
    const std::vector<TestPoint> before = points_of(b.get());
    ASSERT_NE(nullptr, rwb_selection(b.get(), RWB_SEL_CREATE));
    std::fill(b->selection.begin(), b->selection.end(), 1);

    // The second argument sets how far the call may go: 0 just checks whether the size fits, 1
    // grows the arrays, and 2 sets the exact size even if smaller. Shrinking to 3 below therefore
    // drops the last of the four points.
    EXPECT_EQ(105, rwb_resize(b.get(), 0, 45000));
    EXPECT_EQ(30000, rwb_capacity(b.get()));
    EXPECT_EQ(0, rwb_resize(b.get(), 1, 45000));
    EXPECT_EQ(45000, b->capacity);
    EXPECT_EQ(before, points_of(b.get()));
    EXPECT_EQ(90000, b->run_word_capacity);
    EXPECT_EQ(45000, b->row_table_capacity);
    // Growing can move the arrays, so the word views have to be set again; left alone they would
    // still point at the old storage.
    EXPECT_EQ(b->x.data(), static_cast<void *>(b->run_words.bytes()));
    EXPECT_EQ(b->y.data(), static_cast<void *>(b->row_table.bytes()));
    // New selection entries start unselected.
    ASSERT_EQ(45000u, b->selection.size());
    EXPECT_EQ(1, b->selection[29999]);
    EXPECT_EQ(0, b->selection[30000]);
    EXPECT_EQ(0, b->selection[44999]);

    EXPECT_EQ(0, rwb_resize(b.get(), 2, 3));
    EXPECT_EQ(3, b->capacity);
    EXPECT_EQ(3, rwb_num_points(b.get()));
    EXPECT_EQ(0, rwb_resize(b.get(), 0, 0));
    EXPECT_EQ(105, rwb_resize(b.get(), 1, RWB_MAX_POINTS + 1));
}

TEST(CharBuffer, RunWordsAndRowTableSeeTheFloatBytes)
{
    BufferPtr b = make_buffer();
    rwb_capacity(b.get());
    // The views share storage with x and y, so writing runs destroys the outline coordinates and
    // the reverse. A buffer can hold one or the other, not both.
    b->run_words.set(1, 0x1234);
    b->row_table.set(2, -5);
    EXPECT_EQ(0x1234, b->run_words.get(1));
    EXPECT_EQ(-5, b->row_table.get(2));
    int32_t bits = 0;
    std::memcpy(&bits, &b->y[2], sizeof bits);
    EXPECT_EQ(-5, bits);
    EXPECT_EQ(0, b->run_words.get(60000)); // out of range reads 0
    b->run_words.set(-1, 7);               // and writes go nowhere
}

// A copy by value would share nothing but its word views, which would still point into the
// original's arrays; copies go through rwb_copy. Moving hands the arrays over with their views.
static_assert(!std::is_copy_constructible_v<rwb_buffer>);
static_assert(!std::is_copy_assignable_v<rwb_buffer>);

TEST(CharBuffer, MovedBufferKeepsItsViewsOnItsOwnArrays)
{
    BufferPtr b = make_buffer(polygon({{1, 2}, {3, 4}, {5, 6}}));
    rwb_buffer moved(std::move(*b));
    EXPECT_EQ(moved.x.data(), static_cast<void *>(moved.run_words.bytes()));
    EXPECT_EQ(moved.y.data(), static_cast<void *>(moved.row_table.bytes()));
    EXPECT_EQ(60000, moved.run_words.size());
    // The emptied source no longer reaches the arrays it gave away.
    EXPECT_EQ(0, b->run_words.size());
    EXPECT_EQ(0, b->row_table.size());
    EXPECT_EQ(nullptr, b->run_words.bytes());
    // A write through the emptied source has to go nowhere. If its view still reached the array,
    // this would change the bytes of moved.x[0], which the next line expects to be 1 still.
    b->run_words.set(0, 0x7fff);
    EXPECT_EQ(1.0f, moved.x[0]);

    rwb_buffer assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.x.data(), static_cast<void *>(assigned.run_words.bytes()));
    EXPECT_EQ(0, moved.row_table.size());
    EXPECT_EQ(points_of(&assigned), polygon({{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(30000, rwb_capacity(b.get())); // the emptied source allocates afresh on use
    EXPECT_EQ(b->x.data(), static_cast<void *>(b->run_words.bytes()));
}

TEST(CharBuffer, ClearKeepsArrays)
{
    BufferPtr b = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}), 700, 30);
    rwb_set_body_size(b.get(), 1000);
    rwb_set_outline_kind(b.get(), 2);
    rwb_set_selection(b.get(), std::vector<int32_t>(4, 1).data(), 16);
    EXPECT_EQ(0, rwb_clear(b.get()));
    EXPECT_EQ(0, rwb_num_points(b.get()));
    EXPECT_EQ(-1, rwb_char_number(b.get()));
    EXPECT_EQ(0.0, rwb_width(b.get()));
    EXPECT_EQ(0u, rwb_flags(b.get()));
    EXPECT_EQ(nullptr, rwb_selection(b.get(), RWB_SEL_GET));
    EXPECT_EQ(30000, b->capacity);
    EXPECT_EQ(-1.0f, b->header[3]);
    // The header was already allocated when the buffer was cleared, so its metrics and extents
    // have to be reset along with the buffer's own fields.
    for (int i : {8, 9, 10, 11, 12, 13})
        EXPECT_EQ(0.0f, b->header[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(0, rwb_num_contours(b.get()));
}

TEST(CharBuffer, CopyAndDiffers)
{
    BufferPtr src = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}) + polygon({{2, 2}, {4, 2}, {4, 4}}), 500, 10);
    rwb_set_body_size(src.get(), 2048);
    rwb_set_outline_kind(src.get(), 2);
    rwb_set_selection(src.get(), std::vector<int32_t>{0, 1}.data(), 32);

    BufferPtr dst = make_buffer();
    EXPECT_EQ(0, rwb_copy(dst.get(), src.get()));
    EXPECT_EQ(points_of(src.get()), points_of(dst.get()));
    EXPECT_EQ(65, rwb_char_number(dst.get()));
    EXPECT_EQ(2048, rwb_body_size(dst.get(), 0));
    EXPECT_EQ(src->flags, dst->flags);
    EXPECT_EQ(2, rwb_num_contours(dst.get()));
    EXPECT_EQ(src->header, dst->header);
    ASSERT_NE(nullptr, rwb_selection(dst.get(), RWB_SEL_GET));
    EXPECT_EQ(0, dst->selection[0]);
    EXPECT_EQ(1, dst->selection[1]);
    EXPECT_EQ(0, rwb_differs(src.get(), dst.get()));

    rwb_x(dst.get())[3] = 11;
    EXPECT_EQ(1, rwb_differs(src.get(), dst.get()));
    // Each change is undone before the next one, so that the left bearing alone accounts for the
    // second difference.
    rwb_x(dst.get())[3] = 10;
    dst->lsb = 11;
    EXPECT_EQ(1, rwb_differs(src.get(), dst.get()));
    EXPECT_EQ(1, rwb_differs(src.get(), nullptr));

    // Bytes are compared: -0.0 differs from 0.0.
    BufferPtr zero = make_buffer({{12, 0.0f, 0}});
    BufferPtr negzero = make_buffer({{12, -0.0f, 0}});
    EXPECT_EQ(1, rwb_differs(zero.get(), negzero.get()));
    // An unknown body size takes the first buffer's.
    BufferPtr same = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}) + polygon({{2, 2}, {4, 2}, {4, 4}}), 500, 10);
    // This buffer was given neither the body size, the outline kind nor the selection of src and
    // still counts as equal, so a result of 0 does not mean that flags and selections agree.
    EXPECT_EQ(0, rwb_differs(src.get(), same.get()));

    EXPECT_EQ(0, rwb_copy(dst.get(), dst.get()));
    EXPECT_EQ(102, rwb_copy(nullptr, src.get()));
    // Copying from null empties the target and counts as success, whereas a null target is an
    // error.
    EXPECT_EQ(0, rwb_copy(dst.get(), nullptr));
    EXPECT_EQ(0, rwb_num_points(dst.get()));
    EXPECT_EQ(-1, rwb_char_number(dst.get()));
}

TEST(CharBuffer, CopyGrowsTheTarget)
{
    BufferPtr src = make_buffer();
    // The source needs more than the default 30000 to take 35000 points. Its clone starts as a new
    // buffer and therefore has to grow while copying.
    ASSERT_EQ(0, rwb_resize(src.get(), 1, 40000));
    std::vector<int16_t> codes(35000, 13);
    codes[0] = 12;
    std::vector<float> x(35000), y(35000);
    for (int i = 0; i < 35000; ++i) {
        x[static_cast<size_t>(i)] = static_cast<float>(i);
        y[static_cast<size_t>(i)] = static_cast<float>(-i);
    }
    ASSERT_EQ(0, rwb_set_points(src.get(), 35000, codes.data(), x.data(), y.data()));
    BufferPtr clone(rwb_clone(src.get()));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(0, rwb_last_error(clone.get()));
    EXPECT_GE(clone->capacity, 35000);
    EXPECT_EQ(0, rwb_differs(src.get(), clone.get()));
}

// A source shrunk to a few points keeps only that many selection flags, while its contour table can
// still list far more (empty) contours: the copy's contour selection must not read past the flags.
TEST(CharBuffer, CopyOfAShrunkSourceReadsOnlyTheFlagsItHolds)
{
    constexpr int kFlags = 4;
    constexpr int kEmptyContours = 500;
    BufferPtr src = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}));
    ASSERT_EQ(0, rwb_resize(src.get(), 2, kFlags));
    // The length is set by hand to 2 + 6 * 500 = 3002 words. All point counts are then set to 0,
    // because a table whose counts add up to more than the buffer's four points would be rejected
    // and list no contours.
    contour_put_pair(src->contours.data(), 2 + 6 * kEmptyContours);
    for (int i = 0; i < kEmptyContours; ++i)
        src->contours[static_cast<size_t>(2 + 6 * i + 5)] = 0;
    ASSERT_EQ(kEmptyContours, rwb_num_contours(src.get()));
    ASSERT_EQ(0, rwb_set_selection(src.get(), std::vector<int32_t>{1, 0, 1, 1}.data(), 32));
    ASSERT_EQ(static_cast<size_t>(kFlags), src->selection.size());

    BufferPtr dst = make_buffer(polygon({{0, 0}, {1, 0}, {1, 1}}));
    ASSERT_NE(nullptr, rwb_selection(dst.get(), RWB_SEL_CREATE));
    // The 7s are a marker: entries 4 to 499 have no flag in the source, and any of them that the
    // copy failed to set to 0 would show up as 7.
    std::fill(dst->selection.begin(), dst->selection.end(), 7);
    EXPECT_EQ(0, rwb_copy(dst.get(), src.get()));
    ASSERT_EQ(kEmptyContours, rwb_selection_count(dst.get()));
    const std::vector<int32_t> copied(dst->selection.begin(), dst->selection.begin() + kEmptyContours);
    std::vector<int32_t> expected(kEmptyContours, 0);
    expected[0] = expected[2] = expected[3] = 1;
    EXPECT_EQ(expected, copied);
}

TEST(CharBuffer, CopyRefusesASmallerContourTable)
{
    BufferPtr src = make_buffer(polygon({{0, 0}, {1, 0}, {1, 1}}));
    BufferPtr dst = make_buffer();
    rwb_capacity(dst.get());
    // One contour takes 8 words and would fit in 100, so the refusal goes by the capacity of the
    // target's table and not by the words in use.
    dst->contour_capacity = 100;
    EXPECT_EQ(100, rwb_copy(dst.get(), src.get()));
}

TEST(FlatCopy, SizesAndTooSmallTarget)
{
    BufferPtr b = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}), 500, 10);
    int length = -1;
    // A null target asks for the size alone: 16 bytes for width and left bearing, then 10 per
    // point, 2 for the code and 4 each for x and y. Callers fetch the length first and allocate
    // from it.
    EXPECT_EQ(0, rwb_serialize(b.get(), nullptr, &length));
    EXPECT_EQ(4 * 10 + 16, length);
    std::vector<unsigned char> bytes(static_cast<size_t>(length), 0xee);
    int short_length = length - 1;
    EXPECT_EQ(107, rwb_serialize(b.get(), bytes.data(), &short_length));
    EXPECT_EQ(length, short_length);
    EXPECT_EQ(0xee, bytes[0]); // nothing written
    EXPECT_EQ(0, rwb_serialize(b.get(), nullptr, nullptr));
}

TEST(FlatCopy, RoundTripWithOddCountThroughUnalignedStorage)
{
    const std::vector<TestPoint> pts = {{12, 0.5f, -1}, {14, 10.25f, 3}, {13, -7, 8}};
    BufferPtr b = make_buffer(pts, 612.5, -3.25);
    int length = 0;
    rwb_serialize(b.get(), nullptr, &length);
    ASSERT_EQ(46, length);
    // One byte in, so that even the doubles are misaligned.
    std::vector<unsigned char> storage(static_cast<size_t>(length) + 1);
    // With n points the codes start at byte 16, x at 16 + 2n and y at 16 + 6n. For n = 3, x starts
    // at byte 22, no multiple of 4, so the format itself misaligns floats and values must be read
    // with memcpy. The last y is at 16 + 18 + 8 = 42.
    unsigned char *flat = storage.data() + 1;
    ASSERT_EQ(0, rwb_serialize(b.get(), flat, &length));

    double width = 0;
    std::memcpy(&width, flat, sizeof width);
    EXPECT_EQ(612.5, width);
    int16_t code = 0;
    std::memcpy(&code, flat + 16 + 2, sizeof code);
    EXPECT_EQ(14, code);
    float y2 = 0;
    std::memcpy(&y2, flat + 16 + 6 * 3 + 4 * 2, sizeof y2);
    EXPECT_EQ(8.0f, y2);

    BufferPtr back = make_buffer();
    EXPECT_EQ(0, rwb_deserialize(back.get(), flat, &length));
    EXPECT_EQ(46, length);
    EXPECT_EQ(pts, points_of(back.get()));
    EXPECT_EQ(612.5, rwb_width(back.get()));
    EXPECT_EQ(-3.25, rwb_lsb(back.get()));
    EXPECT_EQ(0, rwb_differs(b.get(), back.get()));
    EXPECT_EQ(3.0f, back->header[7]);
}

TEST(FlatCopy, BadData)
{
    BufferPtr b = make_buffer();
    std::vector<unsigned char> bytes(16, 0);
    int length = 15;
    // 15 bytes cannot hold the two doubles at the front. On this failure the length is set to 0,
    // which is why it is assigned again before the next call.
    EXPECT_EQ(108, rwb_deserialize(b.get(), bytes.data(), &length));
    EXPECT_EQ(0, length);
    length = 16;
    EXPECT_EQ(108, rwb_deserialize(b.get(), nullptr, &length));
    EXPECT_EQ(0, length);
    EXPECT_EQ(108, rwb_deserialize(b.get(), bytes.data(), nullptr));
    EXPECT_EQ(102, rwb_deserialize(nullptr, bytes.data(), &length));

    const double metrics[2] = {250, 12};
    std::memcpy(bytes.data(), metrics, sizeof metrics);
    length = 16;
    EXPECT_EQ(0, rwb_deserialize(b.get(), bytes.data(), &length));
    EXPECT_EQ(0, rwb_num_points(b.get()));
    EXPECT_EQ(250.0, rwb_width(b.get()));
    EXPECT_EQ(12.0, rwb_lsb(b.get()));

    // A length whose declared points exceed the limit asks for nothing.
    length = std::numeric_limits<int>::max();
    // The length implies (2147483647 - 16) / 10, about 214 million points, while the array has 16
    // bytes. The refusal must therefore come from the length alone, before any point data is read.
    EXPECT_EQ(105, rwb_deserialize(b.get(), bytes.data(), &length));
}

TEST(FlatCopy, MorePointsThanTheCapacityGrowTheBuffer)
{
    constexpr int n = 30001;
    std::vector<unsigned char> flat(16 + 10 * static_cast<size_t>(n));
    const double metrics[2] = {100, 0};
    std::memcpy(flat.data(), metrics, sizeof metrics);
    const int16_t start = 12;
    std::memcpy(flat.data() + 16, &start, sizeof start);
    const float last_x = 42.0f;
    // The last x sits after all codes and n - 1 floats. Finding 42 there shows that the data
    // beyond the old capacity arrived, since loading grows the buffer where rwb_set_points would
    // refuse.
    std::memcpy(flat.data() + 16 + 2 * n + 4 * (n - 1), &last_x, sizeof last_x);
    BufferPtr b = make_buffer();
    int length = static_cast<int>(flat.size());
    EXPECT_EQ(0, rwb_deserialize(b.get(), flat.data(), &length));
    EXPECT_EQ(n, rwb_num_points(b.get()));
    EXPECT_EQ(42.0f, rwb_x(b.get())[n - 1]);
}

TEST(FlatCopy, NanCoordinatesAreCarriedWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BufferPtr b = make_buffer({{12, nan, 0}, {13, 1e30f, -1e30f}, {13, nan, 0}});
    int length = 0;
    rwb_serialize(b.get(), nullptr, &length);
    std::vector<unsigned char> flat(static_cast<size_t>(length));
    ASSERT_EQ(0, rwb_serialize(b.get(), flat.data(), &length));
    BufferPtr back = make_buffer();
    EXPECT_EQ(0, rwb_deserialize(back.get(), flat.data(), &length));
    // NaN compares unequal to itself, so comparing point lists would fail even for a perfect round
    // trip. The contour is found from the start code, which NaN coordinates do not affect.
    EXPECT_TRUE(std::isnan(rwb_x(back.get())[0]));
    EXPECT_EQ(1, rwb_num_contours(back.get()));
}

TEST(CharBuffer, FlagsAndKinds)
{
    BufferPtr b = make_buffer();
    rwb_set_outline_kind(b.get(), 0x35);
    // The flags word is split into fields: the low four bits hold the outline kind, the next four
    // the selection mode. Each setter masks its value, 0x35 to 5 and 0x123 to 0x20, and leaves the
    // other field alone. Adding 0x100 gives 0x125, and removing 0x5 gives 0x120.
    EXPECT_EQ(5, rwb_outline_kind(b.get()));
    rwb_set_selection_mode(b.get(), 0x123);
    EXPECT_EQ(0x20, rwb_selection_mode(b.get()));
    EXPECT_EQ(5, rwb_outline_kind(b.get()));
    rwb_set_flags(b.get(), 0x100, 1);
    EXPECT_EQ(0x125u, rwb_flags(b.get()));
    rwb_set_flags(b.get(), 0x5, 0);
    EXPECT_EQ(0x120u, rwb_flags(b.get()));
    b->status = 18;
    EXPECT_EQ(1, rwb_not_found(b.get()));
    EXPECT_EQ(0, rwb_assign_flags(b.get(), 7));
    EXPECT_EQ(0, rwb_last_error(b.get()));
    EXPECT_EQ(7u, rwb_flags(b.get()));
}

TEST(CharBuffer, ContourTableFullBecomesTheStatus)
{
    std::vector<TestPoint> pts;
    for (int k = 0; k < 1000; ++k)
        pts.push_back({12, static_cast<float>(k), 0});
    BufferPtr b = make_buffer(pts);
    // 1000 contours need 2 + 6 * 1000 = 6002 words, two more than the table's 6000, so 999 is the
    // most it takes. On overflow the table lists no contours instead of the 999 that fit.
    EXPECT_EQ(17, rwb_last_error(b.get()));
    EXPECT_EQ(0, rwb_num_contours(b.get()));
}

} // namespace
