// Index-range selections: normal form after every change (near 0xffffffff too), inversion and
// complement, and the two byte forms with the buffer sizes that must be refused.
#include "ff/kvtselection.h"
#include "ff/qkvtoutlineselection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Selection = kvtselection<quint32>;
using Ranges = std::vector<Selection::Range>;

// The largest index. Adding 1 to it wraps round to 0, so tests for touching ranges need care here.
constexpr quint32 top = 0xffffffffu;

// Adds the ranges one by one in the given order, so the result has already passed through the
// merging in addRange().
Selection withRanges(const Ranges &added)
{
    Selection selection;
    for (const auto &range : added)
        selection.addRange(range.first, range.second);
    return selection;
}

// Copies instead of casting, so the bytes need no alignment. Bytes beyond the last full word are
// dropped.
std::vector<quint32> words(const std::vector<unsigned char> &bytes)
{
    std::vector<quint32> result(bytes.size() / 4);
    std::memcpy(result.data(), bytes.data(), result.size() * 4);
    return result;
}

std::vector<unsigned char> bytesOf(const std::vector<quint32> &values)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(Selection, AddRangeKeepsTheNormalForm)
{
    struct Case {
        const char *what;
        Ranges added;
        Ranges expected;
    };
    // Normal form means sorted ranges with at least one free index between neighbours. 1 to 3 and
    // 4 to 6 touch, since 3 + 1 is 4, and become 1 to 6, but 1 to 3 and 5 to 6 stay apart because
    // 4 is missing. The rows at the top check the same rule where end + 1 would wrap to 0.
    const Case cases[] = {
        {"reversed ends", {{5, 2}}, {{2, 5}}},
        {"single index", {{7, 7}}, {{7, 7}}},
        {"touching ranges merge", {{1, 3}, {4, 6}}, {{1, 6}}},
        {"contained range", {{1, 5}, {3, 4}}, {{1, 5}}},
        {"a gap of one index stays", {{1, 3}, {5, 6}}, {{1, 3}, {5, 6}}},
        {"added out of order", {{20, 30}, {1, 2}, {10, 12}}, {{1, 2}, {10, 12}, {20, 30}}},
        {"a bridge joins three", {{1, 2}, {6, 8}, {3, 5}}, {{1, 8}}},
        {"index 0 and 1", {{1, 1}, {0, 0}}, {{0, 1}}},
        {"ranges at the top stay apart", {{top - 10, top - 2}, {top, top}}, {{top - 10, top - 2}, {top, top}}},
        {"touching the top merges", {{top - 10, top - 1}, {top, top}}, {{top - 10, top}}},
        {"equal ranges at the top", {{top, top}, {top, top}}, {{top, top}}},
        {"a range to the top absorbs later ones", {{top - 5, top}, {top - 3, top - 2}, {top, top}}, {{top - 5, top}}},
        {"the full range", {{3, 4}, {0, top}, {9, 9}}, {{0, top}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withRanges(c.added).ranges, c.expected);
    }
}

TEST(Selection, ASmallerUpperBoundDoesNotMergeAcrossAGap)
{
    Selection selection;
    // The first range ends exactly at this bound. That must not count as reaching the end of all
    // indices, or it would swallow the range from 200. The bound does not clip added ranges
    // either.
    selection.upperBound = 100;
    selection.addRange(50, 100);
    selection.addRange(200, 300);
    EXPECT_EQ(selection.ranges, (Ranges{{50, 100}, {200, 300}}));
}

TEST(Selection, InvertWithinTheBounds)
{
    struct Case {
        const char *what;
        quint32 lower;
        quint32 upper;
        Ranges ranges;
        Ranges expected;
    };
    // Inverting collects the gaps: for 2 to 3 and 7 to 9 these are 0 to 1, 4 to 6, and 10 to the
    // top. A range starting at the lower bound or ending at the upper one leaves no gap on that
    // side. Reversed bounds are put in order first, so 10 and 2 give 2 to 10.
    const Case cases[] = {
        {"empty", 0, top, {}, {{0, top}}},
        {"everything", 0, top, {{0, top}}, {}},
        {"two ranges", 0, top, {{2, 3}, {7, 9}}, {{0, 1}, {4, 6}, {10, top}}},
        {"from 0", 0, top, {{0, 5}}, {{6, top}}},
        {"to the top", 0, top, {{5, top}}, {{0, 4}}},
        {"single top index", 0, top, {{top, top}}, {{0, top - 1}}},
        {"own bounds", 2, 10, {{4, 5}}, {{2, 3}, {6, 10}}},
        {"empty with reversed bounds", 10, 2, {}, {{2, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Selection selection = withRanges(c.ranges);
        // Set after the ranges were added, because invert() is the step that works within them.
        selection.lowerBound = c.lower;
        selection.upperBound = c.upper;
        selection.invert();
        EXPECT_EQ(selection.ranges, c.expected);
        selection.invert();
        // The round trip is checked for ordered bounds; all rows with such bounds keep their
        // ranges inside them.
        if (c.lower <= c.upper) {
            EXPECT_EQ(selection.ranges, c.ranges) << "inverting twice gives the selection back";
        }
    }
}

TEST(Selection, ComplementUsesTheFullRangeAndLeavesTheSourceAlone)
{
    Selection source = withRanges({{4, 5}});
    source.lowerBound = 2;
    source.upperBound = 10;
    source.name = "points";

    // The source's bounds 2 and 10 play no part here. invert() would use them and give 2 to 3 and
    // 6 to 10.
    const QKVTOutlineSelection complement = source.complement();
    EXPECT_EQ(complement.ranges, (Ranges{{0, 3}, {6, top}}));
    EXPECT_EQ(complement.scope, 1);
    EXPECT_EQ(complement.lowerBound, 0u);
    EXPECT_EQ(complement.upperBound, top);
    EXPECT_TRUE(complement.name.isEmpty());
    EXPECT_EQ(source.ranges, (Ranges{{4, 5}}));

    // Intersection the way the outline code forms it: the complement of the union of complements.
    const Selection a = withRanges({{0, 10}, {20, 30}});
    const Selection b = withRanges({{5, 25}});
    QKVTOutlineSelection unionOfComplements;
    // The complement of a is 11 to 19 and 31 to the top, that of b is 0 to 4 and 26 to the top.
    // Their union is 0 to 4, 11 to 19 and 26 to the top, and inverting it leaves the indices found
    // in both a and b.
    unionOfComplements.unite(a.complement());
    unionOfComplements.unite(b.complement());
    unionOfComplements.invert();
    EXPECT_EQ(unionOfComplements.ranges, (Ranges{{5, 10}, {20, 25}}));
}

TEST(Selection, UniteTakesOnlyTheRanges)
{
    Selection a = withRanges({{1, 2}});
    Selection b = withRanges({{3, 4}, {9, 9}});
    b.lowerBound = 7;
    b.upperBound = 8;
    b.name = "other";
    // The 3 to 4 of b touches 1 to 2 and merges with it. The bounds 7 and 8 neither limit what is
    // taken over nor move to a.
    a.unite(b);
    EXPECT_EQ(a.ranges, (Ranges{{1, 4}, {9, 9}}));
    EXPECT_EQ(a.lowerBound, 0u);
    EXPECT_EQ(a.upperBound, top);
    EXPECT_TRUE(a.name.isEmpty());

    // Source and target are the same list here, so adding must cope with reading the ranges it
    // changes.
    a.unite(a);
    EXPECT_EQ(a.ranges, (Ranges{{1, 4}, {9, 9}}));
}

TEST(Selection, CopiesCarryBoundsNameAndScope)
{
    QKVTOutlineSelection source;
    source.addRange(3, 8);
    source.lowerBound = 1;
    source.upperBound = 50;
    source.name = "sel";
    source.scope = 3;
    // Declared on its own so that the next line runs the assignment operator and not the copy
    // constructor.
    QKVTOutlineSelection assigned;
    assigned = source;
    for (const QKVTOutlineSelection &copy : {QKVTOutlineSelection(source), assigned}) {
        EXPECT_EQ(copy.ranges, source.ranges);
        EXPECT_EQ(copy.lowerBound, 1u);
        EXPECT_EQ(copy.upperBound, 50u);
        EXPECT_EQ(copy.name, QByteArray("sel"));
        EXPECT_EQ(copy.scope, 3);
    }
}

TEST(Selection, GetRangesWritesOnlyIntoABufferThatHoldsAllPairs)
{
    const Selection selection = withRanges({{1, 2}, {top - 1, top}});
    quint32 count = 12345;
    // Without a buffer the call reports the bytes needed, whatever count held before: two ranges
    // of two four-byte words make 16.
    selection.getRanges(nullptr, &count);
    EXPECT_EQ(count, 16u);

    std::vector<unsigned char> buffer(16, 0xee);
    // One byte too few. Nothing is written, not even the first pair, and count 0 reports the
    // refusal.
    count = 15;
    selection.getRanges(buffer.data(), &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0xee));

    count = 16;
    selection.getRanges(buffer.data(), &count);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(words(buffer), (std::vector<quint32>{1, 2, top - 1, top}));

    // The bytes written by getRanges() are valid input for setRanges(), including the range that
    // ends at the top.
    Selection back;
    back.setRanges(buffer.data(), &count);
    EXPECT_EQ(back.ranges, selection.ranges);
}

TEST(Selection, SetRangesOrdersPairsAndNormalises)
{
    struct Case {
        const char *what;
        std::vector<quint32> words;
        // Length in bytes, not words. 8 covers one pair, and 12 covers one pair plus a word left
        // over.
        quint32 count;
        Ranges expected;
    };
    // The second row holds the pairs 20 to 25, 1 to 3, 4 to 6 and 24 to 30. The middle two touch
    // and give 1 to 6, the outer two overlap and give 20 to 30.
    const Case cases[] = {
        {"pair given high to low", {9, 4}, 8, {{4, 9}}},
        {"overlapping and unsorted", {20, 25, 1, 3, 4, 6, 24, 30}, 32, {{1, 6}, {20, 30}}},
        {"count shorter than the words", {1, 2, 5, 6}, 8, {{1, 2}}},
        {"a lone word after the pairs is not read", {1, 2, 7}, 12, {{1, 2}}},
        {"no bytes", {1, 2}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a range of its own to show that setRanges() replaces the old ranges instead
        // of adding to them.
        Selection selection = withRanges({{100, 200}});
        const std::vector<unsigned char> bytes = bytesOf(c.words);
        selection.setRanges(bytes.data(), &c.count);
        EXPECT_EQ(selection.ranges, c.expected);
    }

    Selection selection = withRanges({{100, 200}});
    const quint32 count = 8;
    // A null pointer counts as no data even with a length of 8, and the old ranges are still
    // cleared.
    selection.setRanges(nullptr, &count);
    EXPECT_TRUE(selection.ranges.empty());
}

TEST(OutlineSelection, SerializedForms)
{
    QKVTOutlineSelection empty;
    quint32 count = 0;
    empty.serialize(nullptr, &count);
    // The form is eight bytes for each range followed by a four-byte scope, so an empty selection
    // still needs 4.
    EXPECT_EQ(count, 4u);
    std::vector<unsigned char> buffer(4);
    // count goes in as the size of the buffer, here the size just asked for, and comes back as the
    // bytes written.
    empty.serialize(buffer.data(), &count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(words(buffer), (std::vector<quint32>{1}));

    QKVTOutlineSelection selection;
    selection.addRange(0, 2);
    selection.scope = 2;
    selection.serialize(nullptr, &count);
    ASSERT_EQ(count, 12u);
    buffer.assign(12, 0);
    selection.serialize(buffer.data(), &count);
    EXPECT_EQ(count, 12u);
    // One range 0 to 2, then the scope 2.
    EXPECT_EQ(words(buffer), (std::vector<quint32>{0, 2, 2}));
}

TEST(OutlineSelection, SerializeIntoShortBuffers)
{
    QKVTOutlineSelection selection;
    selection.addRange(5, 6);
    selection.scope = 4;
    struct Case {
        const char *what;
        quint32 space;
        std::vector<quint32> expectedWords;
    };
    // Four times the fill byte, so it reads the same in either byte order.
    constexpr quint32 untouched = 0xeeeeeeee;
    // The pairs are written before the room for the scope is checked. With 8 to 11 bytes they land
    // in the buffer although count returns 0, so a count of 0 does not mean an untouched buffer.
    const Case cases[] = {
        {"room for the pairs but not the scope", 11, {5, 6, untouched}},
        {"room for the pairs exactly", 8, {5, 6, untouched}},
        {"one byte short of the pairs", 7, {untouched, untouched, untouched}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Larger than the space passed in, so a write beyond that space would show up in the
        // comparison.
        std::vector<unsigned char> buffer(12, 0xee);
        quint32 count = c.space;
        selection.serialize(buffer.data(), &count);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(words(buffer), c.expectedWords);
    }
}

TEST(OutlineSelection, DeserializeRoundTripAndShortInput)
{
    QKVTOutlineSelection source;
    source.addRange(10, 20);
    source.addRange(top - 3, top);
    source.scope = 3;
    quint32 count = 0;
    // Asks for the size first: two ranges and the scope make 2 * 8 + 4 = 20 bytes.
    source.serialize(nullptr, &count);
    std::vector<unsigned char> block(count);
    source.serialize(block.data(), &count);

    QKVTOutlineSelection target;
    // Ranges and scope come from the block and replace what is here. Bounds and name are not part
    // of the byte form and must stay.
    target.addRange(1, 1);
    target.lowerBound = 1;
    target.upperBound = 99;
    target.name = "kept";
    quint32 consumed = count;
    target.deserialize(block.data(), &consumed);
    EXPECT_EQ(consumed, 20u);
    EXPECT_EQ(target.ranges, source.ranges);
    EXPECT_EQ(target.scope, 3);
    EXPECT_EQ(target.lowerBound, 1u);
    EXPECT_EQ(target.upperBound, 99u);
    EXPECT_EQ(target.name, QByteArray("kept"));

    // Fewer than four bytes cannot hold a scope. The input is refused as a whole: count returns 0
    // and the selection keeps its state.
    for (quint32 shortCount : {0u, 1u, 3u}) {
        SCOPED_TRACE(shortCount);
        QKVTOutlineSelection unchanged = source;
        quint32 given = shortCount;
        unchanged.deserialize(block.data(), &given);
        EXPECT_EQ(given, 0u);
        EXPECT_EQ(unchanged.ranges, source.ranges);
        EXPECT_EQ(unchanged.scope, 3);
    }

    // Pairs are read and normalised, and the scope comes from the last word, wherever the pairs end.
    const std::vector<unsigned char> messy = bytesOf({9, 4, 1, 3, 77, 2});
    quint32 messyCount = static_cast<quint32>(messy.size());
    QKVTOutlineSelection read;
    // The last word, 2, is the scope. Of the five words before it, 9 and 4 become 4 to 9, which
    // touches 1 to 3 and gives 1 to 9. The 77 has no partner and is skipped, yet all 24 bytes
    // count as consumed.
    read.deserialize(messy.data(), &messyCount);
    EXPECT_EQ(messyCount, 24u);
    EXPECT_EQ(read.ranges, (Ranges{{1, 9}}));
    EXPECT_EQ(read.scope, 2);

    const std::vector<unsigned char> scopeOnly = bytesOf({4});
    quint32 scopeCount = 4;
    // A scope without pairs is valid input and clears the ranges left from the previous read.
    read.deserialize(scopeOnly.data(), &scopeCount);
    EXPECT_TRUE(read.ranges.empty());
    EXPECT_EQ(read.scope, 4);
}
