// Nested arrays: range arithmetic, splicing, deep copies, sorting, the byte forms and their round
// trips, and hostile serialised input (counts, truncation, nesting) under the sanitizers.
#include "ff/nestedarray.h"
#include "tests/ff/nested_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace nested;

namespace {

// Drives the array functions over flat 8-byte words owned by Words, glyph trees owned by FontData,
// and a self-nesting tree node for the depth limit. A descriptor is separate from the owner it was
// read from, so tests that let a call replace the data store the descriptor back through the
// accessor in mode 1 before they read the owner's text. Byte input comes from serializedRange or
// is put together by hand with append. The switch that makes stores fail is shared state, so the
// fixture resets it around each test.
int compare_words(const void *a, const void *b)
{
    quint64 left = 0;
    quint64 right = 0;
    std::memcpy(&left, a, sizeof left);
    std::memcpy(&right, b, sizeof right);
    // Compares instead of subtracting: a 64-bit difference cut down to int could lose its sign or
    // vanish, as 0x100000000 - 0 would become 0 and make two different words look equal.
    return left < right ? -1 : (left > right ? 1 : 0);
}

// An array of 8-byte words without children, owning its block.
class Words
{
public:
    // Grows an empty array by splicing in zeros and then overwrites them, so each Words also
    // relies on arr_splice. The descriptor has to be initialised first, because the splice takes
    // the element size from it. With no values the splice has count 0 and the copy is skipped, as
    // there is no block to write to.
    explicit Words(const std::vector<quint64> &values = {})
    {
        // The null child accessor makes the elements flat; compare_words is what the sort tests
        // order and match by.
        arr_init_empty(sizeof(quint64), nullptr, compare_words, nullptr, &desc);
        EXPECT_EQ(arr_splice(&desc, 0, static_cast<qint64>(values.size())), arr_ok);
        if (!values.empty())
            std::memcpy(desc.data, values.data(), values.size() * sizeof(quint64));
    }
    ~Words() { arr_free(&desc, arr_free_all); }
    Words(const Words &) = delete;
    Words &operator=(const Words &) = delete;

    // Copies the elements out, so the result stays valid after the array is spliced or freed. An
    // empty array has null data, which must not reach memcpy, hence the check on count.
    std::vector<quint64> values() const
    {
        std::vector<quint64> result(desc.count);
        if (desc.count > 0)
            std::memcpy(result.data(), desc.data, desc.count * sizeof(quint64));
        return result;
    }

    arr_desc desc{};
};

// Serialises in two passes: a null destination yields the needed length, then a buffer of exactly
// that size is filled. In the second call `length` goes in as the space available and comes out as
// the bytes written, so the two must agree.
std::vector<unsigned char> serializedRange(arr_desc *desc, quint32 position, quint32 count)
{
    size_t length = 0;
    EXPECT_EQ(arr_serialize_range(nullptr, &length, desc, position, count), arr_ok);
    std::vector<unsigned char> bytes(length);
    EXPECT_EQ(arr_serialize_range(bytes.data(), &length, desc, position, count), arr_ok);
    EXPECT_EQ(length, bytes.size());
    return bytes;
}

// Adds the value's bytes as they lie in memory, pointer fields and padding included, which is the
// form serialised elements have here. It suits plain structs and integers; a type that owns memory
// would leave a meaningless pointer in the bytes.
template <class T>
void append(std::vector<unsigned char> &bytes, const T &value)
{
    const auto *at = reinterpret_cast<const unsigned char *>(&value);
    bytes.insert(bytes.end(), at, at + sizeof value);
}

// Pointer fields of serialised elements hold whatever the writer had; these stand for stale ones.
Contour *const staleContours = reinterpret_cast<Contour *>(std::uintptr_t{0xdead0000});
Point *const stalePoints = reinterpret_cast<Point *>(std::uintptr_t{0xbeef0000});

// Turns store refusal off before and after each test. A failed ASSERT leaves the test body at
// once, possibly while refusal is still on, and without the reset the next test's stores would
// fail too.
class NestedArrays : public ::testing::Test
{
protected:
    void SetUp() override { refuse_stores_from(-1); }
    void TearDown() override { refuse_stores_from(-1); }
};

} // namespace

// The clamp trims a range against the element count without touching the array. A removal or
// insertion is told apart by the sign of the count.
TEST_F(NestedArrays, ClampCutsRangesToTheArray)
{
    struct Case {
        const char *what;
        quint32 position;
        qint64 count;
        quint32 expectedPosition;
        qint64 expectedCount;
    };
    // With 8 elements, removing 10 from position 5 leaves 3 to remove, so -10 becomes -3.
    // Inserting at 20 moves the position to 8, the end, and keeps the count. A removal that starts
    // past the end comes back unchanged, so a clamped range can still lie outside the array.
    const Case cases[] = {
        {"removal running past the end", 5, -10, 5, -3},
        {"insertion past the end appends", 20, 2, 8, 2},
        {"removal past the end is left", 9, -2, 9, -2},
        {"removal inside", 2, -3, 2, -3},
        {"insertion inside", 3, 4, 3, 4},
    };
    Words words({0, 1, 2, 3, 4, 5, 6, 7});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        quint32 position = c.position;
        qint64 count = c.count;
        arr_clamp(&words.desc, &position, &count);
        EXPECT_EQ(position, c.expectedPosition);
        EXPECT_EQ(count, c.expectedCount);
    }

    // A descriptor that claims 4 elements but has no data is treated like a null descriptor:
    // position and count both become 0, even though the request was an insertion of 2.
    arr_desc noData{};
    arr_set(4, nullptr, 8, nullptr, nullptr, nullptr, &noData);
    for (const arr_desc *desc : {static_cast<const arr_desc *>(nullptr), static_cast<const arr_desc *>(&noData)}) {
        quint32 position = 3;
        qint64 count = 2;
        arr_clamp(desc, &position, &count);
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(count, 0);
    }
}

// Positive counts insert zero-filled elements and negative counts remove. Removing the last
// element also releases the block, so data is null again and not a pointer to zero bytes.
TEST_F(NestedArrays, SpliceInsertsZerosAndRemoves)
{
    Words words;
    ASSERT_EQ(arr_splice(&words.desc, 0, 3), arr_ok);
    EXPECT_EQ(words.values(), (std::vector<quint64>{0, 0, 0}));
    ASSERT_EQ(arr_splice(&words.desc, 0, -3), arr_ok);
    EXPECT_EQ(words.desc.count, 0u);
    EXPECT_EQ(words.desc.data, nullptr);

    struct Case {
        const char *what;
        quint32 position;
        qint64 count;
        std::vector<quint64> expected;
    };
    // In the three-word array a removal of 9 from position 1 takes the two words that are there
    // and leaves {1}. A removal starting at position 3, just past the last word, is accepted with
    // arr_ok and removes nothing.
    const Case cases[] = {
        {"insert in the middle", 1, 2, {1, 0, 0, 2, 3}},
        {"insert past the end appends", 9, 1, {1, 2, 3, 0}},
        {"remove the middle", 1, -1, {1, 3}},
        {"remove running past the end", 1, -9, {1}},
        {"count 0", 1, 0, {1, 2, 3}},
        {"removal at the end", 3, -1, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Words three({1, 2, 3});
        // Kept to show that a splice without effect leaves the block where it was. The two cases
        // that expect three words, count 0 and removal at the end, are the ones that check it.
        const void *before = three.desc.data;
        EXPECT_EQ(arr_splice(&three.desc, c.position, c.count), arr_ok);
        EXPECT_EQ(three.values(), c.expected);
        if (c.expected.size() == 3) {
            EXPECT_EQ(three.desc.data, before);
        }
    }
}

TEST_F(NestedArrays, SpliceRefusesACountBeyond32Bits)
{
    Words words({1});
    // One element plus 0xffffffff more makes 0x100000000, one beyond what the 32-bit count can
    // hold; a wrapped sum would be 0. The request is refused before the existing word is touched.
    EXPECT_EQ(arr_splice(&words.desc, 0, 0xffffffffLL), arr_no_memory);
    EXPECT_EQ(words.values(), (std::vector<quint64>{1}));
}

// arr_bytes_resize works on a bare block with a byte offset and a signed delta, and treats ranges
// as the splice does: inserted bytes are zero, an offset past the end appends, and a removal stops
// at the end.
TEST_F(NestedArrays, BytesResize)
{
    struct Case {
        const char *what;
        size_t offset;
        qint64 delta;
        std::vector<unsigned char> expected;
    };
    // Removing 10 from offset 2 of a 4-byte block drops the 2 bytes that are left, giving {1, 2}.
    const Case cases[] = {
        {"insert at the start", 0, 2, {0, 0, 1, 2, 3, 4}},
        {"insert past the end appends", 99, 1, {1, 2, 3, 4, 0}},
        {"remove inside", 1, -2, {1, 4}},
        {"remove more than is left", 2, -10, {1, 2}},
        {"remove at the end changes nothing", 4, -1, {1, 2, 3, 4}},
        {"delta 0", 1, 0, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The block comes from malloc because the call takes it over and may hand back a different
        // one. From then on `result` is the pointer to free, and `block` must not be used again.
        auto *block = static_cast<unsigned char *>(std::malloc(4));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, "\x01\x02\x03\x04", 4);
        auto *result = static_cast<unsigned char *>(arr_bytes_resize(block, 4, c.offset, c.delta));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(result, result + c.expected.size()), c.expected);
        std::free(result);
    }
    // A null block gives null even though the call states a size of 4 and asks for one more byte.
    EXPECT_EQ(arr_bytes_resize(nullptr, 4, 0, 1), nullptr);
}

// The plain form has no count in front: its length is the sum of the element sizes over the whole
// tree. The caller must therefore know the number of top-level elements when reading it back.
TEST_F(NestedArrays, SerializeReportsTheLengthAndRefusesAShortDestination)
{
    FontData font({sample_glyph(1), sample_glyph(2, 1, 4)});
    arr_desc glyphs = font.desc();
    size_t length = 0;
    ASSERT_EQ(arr_serialize(nullptr, &length, &glyphs), arr_ok);
    // Two glyphs, three contours, ten points and two hints.
    EXPECT_EQ(length, 2 * sizeof(Glyph) + 3 * sizeof(Contour) + 12 * sizeof(Point));

    std::vector<unsigned char> bytes(length);
    // The length is passed by pointer and can be rewritten, so the short and the exact attempt use
    // their own variables and leave `length` intact for the comparison.
    size_t shorter = length - 1;
    EXPECT_EQ(arr_serialize(bytes.data(), &shorter, &glyphs), arr_too_small);
    size_t exact = length;
    EXPECT_EQ(arr_serialize(bytes.data(), &exact, &glyphs), arr_ok);
    EXPECT_EQ(exact, length);

    // A null length is an error even with a large enough destination, since the call then cannot
    // know how much space there is.
    EXPECT_EQ(arr_serialize(bytes.data(), nullptr, &glyphs), arr_no_length);
    arr_desc noData{};
    // Claims 2 elements of 8 bytes without data. Even a request for the length fails here, instead
    // of answering 16.
    arr_set(2, nullptr, 8, nullptr, nullptr, nullptr, &noData);
    EXPECT_EQ(arr_serialize(nullptr, &length, &noData), arr_no_data);
}

// The range form puts a 4-byte element count before the elements, so it can be inserted elsewhere
// without knowing the number beforehand. Three 8-byte words take 4 + 24 = 28 bytes.
TEST_F(NestedArrays, RangeFormOfFlatElements)
{
    Words source({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    const std::vector<unsigned char> bytes = serializedRange(&source.desc, 2, 3);
    ASSERT_EQ(bytes.size(), 4u + 24u);
    quint32 count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 3u);

    Words target({1, 2});
    // Goes in as the bytes available and comes out as the bytes read; equality shows that the
    // whole input was used.
    size_t length = bytes.size();
    ASSERT_EQ(arr_insert_serialized(&target.desc, bytes.data(), &length, 0), arr_ok);
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(target.values(), (std::vector<quint64>{12, 13, 14, 1, 2}));

    // Asks for 4 elements from position 8 of 10. The range is cut to the 2 that exist, and the
    // count written in front is the cut one, or a reader would look for 16 bytes that are not
    // there.
    const std::vector<unsigned char> tail = serializedRange(&source.desc, 8, 4);
    ASSERT_EQ(tail.size(), 4u + 16u);
    std::memcpy(&count, tail.data(), 4);
    EXPECT_EQ(count, 2u);

    // Three bytes cannot hold even the leading count, so this checks the refusal at its smallest.
    size_t space = 3;
    std::vector<unsigned char> small(3);
    EXPECT_EQ(arr_serialize_range(small.data(), &space, &source.desc, 0, 1), arr_too_small);
    // Position 10 is just past the last element. An empty range is reported as arr_no_data and not
    // as a form with count 0.
    EXPECT_EQ(arr_serialize_range(nullptr, &space, &source.desc, 10, 1), arr_no_data);
    EXPECT_EQ(arr_serialize_range(nullptr, nullptr, &source.desc, 0, 1), arr_no_length);
}

// Inserts glyphs with their children into another font, then into the font they came from. The
// range begins with a glyph that has no contours, so the reader must step over an empty child
// array without losing its place in the bytes.
TEST_F(NestedArrays, NestedRangesRoundTripIntoAnyPosition)
{
    const std::vector<GlyphText> sourceText = {sample_glyph(1), sample_glyph(2, 0, 0), sample_glyph(3, 3, 1)};
    FontData source(sourceText);
    arr_desc glyphs = source.desc();
    const std::vector<unsigned char> bytes = serializedRange(&glyphs, 1, 2);

    struct Case {
        const char *what;
        quint32 position;
        std::vector<GlyphText> expected;
    };
    const GlyphText other = sample_glyph(9, 1, 2);
    const Case cases[] = {
        {"at the start", 0, {sourceText[1], sourceText[2], other}},
        {"at the end", 1, {other, sourceText[1], sourceText[2]}},
        {"past the end", 77, {other, sourceText[1], sourceText[2]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontData target({other});
        arr_desc into = target.desc();
        size_t length = bytes.size();
        ASSERT_EQ(arr_insert_serialized(&into, bytes.data(), &length, c.position), arr_ok);
        EXPECT_EQ(length, bytes.size());
        // The insertion changed `into`, not the font. Without this store the font would keep its
        // old count and pointer, and both text() and the destructor would work from them.
        ASSERT_NE(font_arrays(&target.font, 0, &into, 1), nullptr);
        EXPECT_EQ(target.text(), c.expected);
    }

    // Pasting into the array the bytes came from gives fresh children, not shared ones.
    size_t length = bytes.size();
    ASSERT_EQ(arr_insert_serialized(&glyphs, bytes.data(), &length, 0), arr_ok);
    ASSERT_NE(font_arrays(&source.font, 0, &glyphs, 1), nullptr);
    EXPECT_EQ(source.text(), (std::vector<GlyphText>{sourceText[1], sourceText[2], sourceText[0],
                                                     sourceText[1], sourceText[2]}));
    // The glyphs now have codes 2, 3, 1, 2, 3. Positions 1 and 4 are the pasted and the original
    // glyph 3, with three contours each; positions 0 and 3 would prove nothing, as glyph 2 has no
    // contours to share.
    EXPECT_NE(source.font.glyphs[1].contours, source.font.glyphs[4].contours);
}

// Feeds counts that promise more than the input holds, at the top level and in child arrays. The
// result must be arr_too_short, with the glyphs that were there before unchanged.
TEST_F(NestedArrays, InsertSerializedRefusesHostileInput)
{
    const std::vector<GlyphText> original = {sample_glyph(1), sample_glyph(2)};
    FontData donor({sample_glyph(5, 2, 3)});
    arr_desc donorGlyphs = donor.desc();
    const std::vector<unsigned char> valid = serializedRange(&donorGlyphs, 0, 1);

    // Builds a range with any count in front of a fixed number of zero bytes, so the count and the
    // amount of data can disagree.
    auto withCount = [](quint32 count, size_t elementBytes) {
        std::vector<unsigned char> bytes;
        append(bytes, count);
        bytes.resize(bytes.size() + elementBytes, 0);
        return bytes;
    };
    // Builds a range of one glyph whose child counts and pointers are chosen freely. The child
    // elements themselves are left out; a case that needs some appends them.
    auto glyphWith = [](quint32 contourCount, Contour *contours, quint32 hintCount, Point *hints) {
        std::vector<unsigned char> bytes;
        append(bytes, quint32{1});
        append(bytes, Glyph{42, contourCount, contours, hintCount, hints});
        return bytes;
    };
    // The contour and its two points are complete, so they are read and allocated before the hint
    // count fails. This tests that the children already built are released again.
    std::vector<unsigned char> goodContourBadHints = glyphWith(1, staleContours, 0x7fffffff, stalePoints);
    append(goodContourBadHints, Contour{1, 2, stalePoints});
    append(goodContourBadHints, Point{1, 2});
    append(goodContourBadHints, Point{3, 4});

    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        size_t insertedZeroGlyphs;
    };
    // The last number tells where reading stopped. A bad top-level count fails before anything is
    // inserted, giving 0; a bad child count is found after the glyph itself went in, giving 1.
    // With 16-byte contours, 0x10000000 of them take 0x100000000 bytes, which 32-bit arithmetic
    // would wrap to 0 and let pass.
    const Case cases[] = {
        {"three bytes", {1, 0, 0}, 0},
        {"count of all ones", withCount(0xffffffffu, sizeof(Glyph)), 0},
        {"count with the sign bit", withCount(0x80000000u, sizeof(Glyph)), 0},
        {"count one element past the bytes", withCount(2, sizeof(Glyph)), 0},
        {"child count past the bytes", glyphWith(0x10000000u, staleContours, 0, nullptr), 1},
        {"child count times size past 32 bits", glyphWith(0xffffffffu, staleContours, 0, nullptr), 1},
        {"truncated by one byte", std::vector<unsigned char>(valid.begin(), valid.end() - 1), 1},
        {"second child past the bytes after a good first", goodContourBadHints, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontData target(original);
        arr_desc glyphs = target.desc();
        size_t length = c.bytes.size();
        // Inserts at position 1, between the two existing glyphs, so damage on either side would
        // show.
        EXPECT_EQ(arr_insert_serialized(&glyphs, c.bytes.data(), &length, 1), arr_too_short);
        // Needed after a failure as well: the array may have grown by one glyph, and the font has
        // to own the new block to free it.
        ASSERT_NE(font_arrays(&target.font, 0, &glyphs, 1), nullptr);
        // What was read is dropped: inserted elements stay zero-filled, without children.
        std::vector<GlyphText> expected = original;
        expected.insert(expected.begin() + 1, c.insertedZeroGlyphs, GlyphText{0, {}, {}});
        EXPECT_EQ(target.text(), expected);
    }

    FontData target(original);
    arr_desc glyphs = target.desc();
    // Claims 10 bytes behind a null pointer, which counts as too little input. A missing length
    // has its own status, and neither call changes the font.
    size_t length = 10;
    EXPECT_EQ(arr_insert_serialized(&glyphs, nullptr, &length, 0), arr_too_short);
    EXPECT_EQ(arr_insert_serialized(&glyphs, valid.data(), nullptr, 0), arr_no_length_in);
    EXPECT_EQ(target.text(), original);
}

namespace {

// A tree of unbounded depth: each node holds one array of nodes.
struct TreeNode
{
    quint32 count;
    TreeNode *children;
};

// Describes a node's single child array in mode 0 and writes count and pointer back in any other
// mode. It passes itself as the child accessor, so the descent has no end of its own and depends
// on the data or the depth cap to stop.
arr_desc *tree_children(void *element, int index, arr_desc *desc, int mode)
{
    auto *node = static_cast<TreeNode *>(element);
    // Null tells the caller that a node has no further arrays.
    if (index != 0)
        return nullptr;
    if (mode == 0)
        return arr_set(node->count, node->children, sizeof(TreeNode), tree_children, nullptr, nullptr, desc);
    node->count = desc->count;
    node->children = static_cast<TreeNode *>(desc->data);
    return desc;
}

// One node over a chain of `depth` single children; stale pointers throughout.
std::vector<unsigned char> chain(int depth)
{
    std::vector<unsigned char> bytes;
    append(bytes, quint32{1});
    // Writes depth + 1 nodes because the bound is inclusive: for depth 3 the counts are 1, 1, 1,
    // 0. With one child per node, the nodes simply follow one another in the bytes. The last one
    // keeps a non-null pointer beside its zero count.
    for (int level = 0; level <= depth; ++level)
        append(bytes, TreeNode{level < depth ? 1u : 0u, reinterpret_cast<TreeNode *>(std::uintptr_t{0xfeed0000})});
    return bytes;
}

// Counts the levels below a node along its first children. It follows pointers wherever the count
// is not zero, so after a failed read it works only if the node was reset.
int depthOf(const TreeNode &node)
{
    return node.count == 0 ? 0 : 1 + depthOf(node.children[0]);
}

} // namespace

// Reading recurses once per level, so the input could otherwise choose how much stack is used. A
// chain of exactly arr_max_depth levels is still read; one more is refused with the status used
// for short input.
TEST_F(NestedArrays, NestingDepthIsCapped)
{
    struct Case {
        int depth;
        int expectedStatus;
    };
    const Case cases[] = {{3, arr_ok}, {arr_max_depth, arr_ok}, {arr_max_depth + 1, arr_too_short}, {5000, arr_too_short}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        arr_desc tree{};
        arr_init_empty(sizeof(TreeNode), tree_children, nullptr, nullptr, &tree);
        const std::vector<unsigned char> bytes = chain(c.depth);
        size_t length = bytes.size();
        EXPECT_EQ(arr_insert_serialized(&tree, bytes.data(), &length, 0), c.expectedStatus);
        // The root is inserted before its children are read, so it is there in the failing cases
        // too, zero-filled and with depth 0.
        ASSERT_EQ(tree.count, 1u);
        const TreeNode &root = static_cast<const TreeNode *>(tree.data)[0];
        EXPECT_EQ(depthOf(root), c.expectedStatus == arr_ok ? c.depth : 0);
        // No owner object holds this tree, so the test frees it itself, children included.
        arr_free(&tree, arr_free_all);
    }
}

// Deserialising fills the elements a descriptor already has, so the count comes from the target
// and not from the bytes.
TEST_F(NestedArrays, DeserializeNeedsDataAndALength)
{
    Words words({7, 8});
    const std::vector<unsigned char> bytes(16, 0x11);
    EXPECT_EQ(arr_deserialize(&words.desc, bytes.data(), nullptr), arr_no_length_in);
    // The old values 7 and 8 are gone although nothing was read: the target is cleared before the
    // missing length is reported.
    EXPECT_EQ(words.values(), (std::vector<quint64>{0, 0}));

    // Two words need 16 bytes. With 15 nothing is accepted and the length comes back as 0, which
    // is why it is set again before the next call.
    size_t length = 15;
    EXPECT_EQ(arr_deserialize(&words.desc, bytes.data(), &length), arr_too_short);
    EXPECT_EQ(length, 0u);
    length = 16;
    EXPECT_EQ(arr_deserialize(&words.desc, bytes.data(), &length), arr_ok);
    EXPECT_EQ(words.values(), (std::vector<quint64>{0x1111111111111111u, 0x1111111111111111u}));

    arr_desc noData{};
    arr_set(2, nullptr, 8, nullptr, nullptr, nullptr, &noData);
    EXPECT_EQ(arr_deserialize(&noData, bytes.data(), &length), arr_no_data);
}

TEST_F(NestedArrays, DeepCopyIsIndependent)
{
    const std::vector<GlyphText> text = {sample_glyph(1), sample_glyph(2, 1, 1)};
    FontData source(text);
    arr_desc from = source.desc();
    arr_desc copy{};
    // With arr_free_all the empty target receives an array of its own. Storing it in `copied`
    // afterwards passes ownership on, so the destructor frees it.
    ASSERT_EQ(arr_copy(&copy, &from, arr_free_all), arr_ok);
    FontData copied;
    ASSERT_NE(font_arrays(&copied.font, 0, &copy, 1), nullptr);
    EXPECT_EQ(copied.text(), text);

    // Changes a value two levels down, where a copy that shared its contours or points would alter
    // the source as well.
    copied.font.glyphs[0].contours[0].points[0].x = -5;
    EXPECT_EQ(source.text(), text);

    // Into a target of the same shape without children.
    FontData sameShape({GlyphText{0, {}, {}}, GlyphText{0, {}, {}}});
    arr_desc target = sameShape.desc();
    // Without the flag the existing elements are filled in place. `target` still points at the
    // font's own block, so no store is needed before reading the text.
    ASSERT_EQ(arr_copy(&target, &from, 0), arr_ok);
    EXPECT_EQ(sameShape.text(), text);
}

TEST_F(NestedArrays, CopyFailures)
{
    FontData source({sample_glyph(1), sample_glyph(2)});
    arr_desc from = source.desc();

    FontData otherCount({GlyphText{0, {}, {}}});
    arr_desc target = otherCount.desc();
    otherCount.font.glyphs[0].code = 99;
    // One element cannot take two: without the flag the counts have to match.
    EXPECT_EQ(arr_copy(&target, &from, 0), arr_shape);
    EXPECT_EQ(otherCount.font.glyphs[0].code, 0u) << "the target is zero-filled first";

    // Has the right count and element size but no data, so the missing block is what fails and not
    // the shape.
    arr_desc noData{};
    arr_set(from.count, nullptr, from.size, from.child, nullptr, nullptr, &noData);
    EXPECT_EQ(arr_copy(&noData, &from, 0), arr_no_data);

    // A store refused in the middle of the copy: the children built so far go, the source stays.
    for (int refusal : {1, 2, 4, 6}) {
        SCOPED_TRACE(refusal);
        arr_desc copy{};
        refuse_stores_from(refusal);
        EXPECT_EQ(arr_copy(&copy, &from, arr_free_all), arr_not_stored);
        // Has to come before the store below; a refused store there would leave the copied array
        // without an owner.
        refuse_stores_from(-1);
        FontData failed;
        ASSERT_NE(font_arrays(&failed.font, 0, &copy, 1), nullptr);
        // The failed copy still leaves a top-level array of two zero-filled glyphs, which the
        // caller must free.
        EXPECT_EQ(failed.text(), (std::vector<GlyphText>{GlyphText{0, {}, {}}, GlyphText{0, {}, {}}}));
        EXPECT_EQ(source.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(2)}));
    }
}

TEST_F(NestedArrays, SortAndSortUnique)
{
    // Sorting gives 1, 1, 2, 3, 3, and one word of each equal run is kept. The result 1 says that
    // the sort took place; it is not the number of elements.
    Words words({3, 1, 3, 2, 1});
    EXPECT_EQ(arr_sort_unique(&words.desc), 1);
    EXPECT_EQ(words.values(), (std::vector<quint64>{1, 2, 3}));
    EXPECT_EQ(words.desc.count, 3u);

    // Dropped duplicates free their children (the leak checker watches); kept ones keep theirs.
    FontData font({sample_glyph(3), sample_glyph(1), sample_glyph(3), sample_glyph(2), sample_glyph(1)});
    // The accessor variant loads the array, sorts it and stores it back, so the font can be read
    // straight away. Glyphs are duplicates when their codes match.
    EXPECT_EQ(arr_acc_sort_unique(&font.font, 0, font_arrays), 1);
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(2), sample_glyph(3)}));

    FontData unsorted({sample_glyph(4), sample_glyph(2), sample_glyph(4)});
    EXPECT_EQ(arr_acc_sort(&unsorted.font, 0, font_arrays), 1);
    EXPECT_EQ(unsorted.text(), (std::vector<GlyphText>{sample_glyph(2), sample_glyph(4), sample_glyph(4)}));

    // Nothing is sorted, and 0 returned, for a single element, for a descriptor without a
    // comparator and for a null descriptor.
    Words single({5});
    Words unordered({2, 1});
    unordered.desc.compare = nullptr;
    EXPECT_EQ(arr_sort(&single.desc), 0);
    EXPECT_EQ(arr_sort(&unordered.desc), 0);
    EXPECT_EQ(arr_sort(nullptr), 0);
    EXPECT_EQ(arr_sort_unique(&single.desc), 0);
}

// These calls take an owner, an index and an accessor, and do the loading and storing themselves.
TEST_F(NestedArrays, AccessorOperations)
{
    FontData font({sample_glyph(1), sample_glyph(2), sample_glyph(3)});
    EXPECT_EQ(arr_acc_count(&font.font, 0, font_arrays), 3u);
    // An index without an array and a null owner both count as 0 elements, not as errors.
    EXPECT_EQ(arr_acc_count(&font.font, 1, font_arrays), 0u);
    EXPECT_EQ(arr_acc_count(nullptr, 0, font_arrays), 0u);

    // Takes a position and a positive count, unlike arr_splice, where a removal is negative.
    ASSERT_EQ(arr_acc_remove_range(&font.font, 0, font_arrays, 1, 1), arr_ok);
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(3)}));

    // Starts at 99 so that the 0 written for a null owner is visible. This counts as success,
    // while arr_serialize_range reports arr_no_data for an empty range.
    size_t length = 99;
    EXPECT_EQ(arr_acc_serialize_range(nullptr, &length, nullptr, 0, font_arrays, 0, 1), arr_ok);
    EXPECT_EQ(length, 0u);

    refuse_stores_from(1);
    // The store is refused, and the font must still have its two glyphs: the old array may go only
    // once the new one is in place.
    EXPECT_EQ(arr_acc_create_first(&font.font, 0, font_arrays), arr_not_stored);
    refuse_stores_from(-1);
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{sample_glyph(1), sample_glyph(3)}));

    // The old array goes entirely; the new element is zero-filled and then initialised.
    ASSERT_EQ(arr_acc_create_first(&font.font, 0, font_arrays), arr_ok);
    EXPECT_EQ(font.text(), (std::vector<GlyphText>{GlyphText{700, {}, {}}}));
}
