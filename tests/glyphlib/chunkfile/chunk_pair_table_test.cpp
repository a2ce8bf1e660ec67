// The FORT and FOGL pair tables and their index: every lookup answers as a scan from the start
// would, through loads (duplicates included), rewritten fixed lines, resets and copies; the limit of
// 65535 pairs holds; and writing characters whose typed fields name pairs looks at a few entries a
// save at 1x and 8x the characters, whatever the values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/chunkfile/chunk_record_model.h"

namespace {

// --- A plain scan: what every lookup must answer. ---

struct scanned_table {
    uint16_t capacity = 0;
    uint16_t count = 0;
    std::vector<int16_t> first;
    std::vector<int16_t> second;
};

int scan_find_or_add(scanned_table &t, int16_t a, int16_t b, uint16_t &index)
{
    const size_t count = std::min<size_t>({t.count, t.first.size(), t.second.size()});
    for (size_t i = 0; i < count; ++i) {
        if (t.first[i] == a && t.second[i] == b) {
            index = static_cast<uint16_t>(i);
            return CHUNK_OK;
        }
    }
    if (count >= PAIR_TABLE_MAX)
        return CHUNK_NO_MEMORY;
    if (t.count >= t.capacity)
        t.capacity = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{t.capacity} + PAIR_TABLE_GROWTH, PAIR_TABLE_MAX));
    t.first.resize(std::max<size_t>(t.capacity, count + 1), 0);
    t.second.resize(t.first.size(), 0);
    t.first[count] = a;
    t.second[count] = b;
    t.count = static_cast<uint16_t>(count + 1);
    index = static_cast<uint16_t>(count);
    return CHUNK_OK;
}

void scan_set(scanned_table &t, uint16_t index, int16_t a, int16_t b)
{
    if (t.first.size() <= index) {
        t.first.resize(size_t{index} + 1, 0);
        t.second.resize(size_t{index} + 1, 0);
    }
    t.first[index] = a;
    t.second[index] = b;
    t.capacity = std::max<uint16_t>(t.capacity, static_cast<uint16_t>(t.first.size()));
    t.count = std::max<uint16_t>(t.count, static_cast<uint16_t>(index + 1));
}

// A table read from a chunk of these pairs; a chunk without a whole pair leaves the table as it is.
void scan_load(scanned_table &t, const std::vector<std::pair<int16_t, int16_t>> &pairs)
{
    if (pairs.empty())
        return;
    t = scanned_table();
    for (const auto &[a, b] : pairs) {
        t.first.push_back(a);
        t.second.push_back(b);
    }
    t.count = t.capacity = static_cast<uint16_t>(pairs.size());
}

void expect_same(const scanned_table &want, const pair_table &got, const std::string &step)
{
    SCOPED_TRACE(step);
    EXPECT_EQ(want.count, got.count);
    EXPECT_EQ(want.capacity, got.capacity);
    EXPECT_EQ(want.first, got.first);
    EXPECT_EQ(want.second, got.second);
}

// The chunk image of the pairs, little-endian, with stray bytes behind the last whole pair.
Bytes chunk_of(const std::vector<std::pair<int16_t, int16_t>> &pairs, size_t stray)
{
    Bytes out;
    for (const auto &[a, b] : pairs)
        for (int16_t v : {a, b}) {
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xff));
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    out.insert(out.end(), stray, 0x5a);
    return out;
}

struct sequence_case {
    const char *name;
    int16_t low, high;  // the values drawn, both ends included
    uint32_t seed;
};

// Few values make duplicates in loaded tables and fixed lines that equal pairs held further on.
const sequence_case kSequences[] = {
    {"three values", -1, 1, 1},
    {"five values", -2, 2, 2},
    {"five values, another order", -2, 2, 3},
    {"wide values", -32768, 32767, 4},
    {"near the ends", 32764, 32767, 5},
};

TEST(ChunkPairTable, EveryLookupAnswersAsAScanThroughLoadsFixedLinesResetsAndCopies)
{
    constexpr int kSteps = 3000;
    for (const sequence_case &c : kSequences) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> value(c.low, c.high);
        std::uniform_int_distribution<int> op(0, 99);
        const auto draw = [&] { return static_cast<int16_t>(value(rng)); };

        chunk_font font;
        font.io = chunk_accessors_for(false);
        scanned_table want_fort, want_fogl;
        pair_table kept_fort, kept_fogl;
        scanned_table kept_want_fort, kept_want_fogl;
        for (int step = 0; step < kSteps; ++step) {
            const std::string at = "step " + std::to_string(step);
            const int o = op(rng);
            if (o < 70) {
                const bool fort = o % 2 == 0;
                const int16_t a = draw(), b = (o % 5 == 0) ? 0 : draw();
                uint16_t got = 0xffff, expected = 0xfffe;
                const int st = pair_table_find_or_add(fort ? font.pairs.fort : font.pairs.fogl, a, b, got);
                const int expected_st = scan_find_or_add(fort ? want_fort : want_fogl, a, b, expected);
                ASSERT_EQ(expected_st, st) << at;
                ASSERT_EQ(expected, got) << at << " (" << a << ", " << b << ")";
            } else if (o < 82) {
                // New font values rewrite the four fixed lines, which may equal pairs held later.
                font.values.cap_height = draw();
                font.values.x_height = draw();
                font.values.base_distance = draw();
                fogl_fixed_lines(font);
                const int16_t lines[] = {static_cast<int16_t>(font.values.cap_height),
                                         static_cast<int16_t>(font.values.x_height), 0,
                                         static_cast<int16_t>(-font.values.base_distance)};
                for (uint16_t i = 0; i < FOGL_FIXED_LINES; ++i)
                    scan_set(want_fogl, i, lines[i], 0);
            } else if (o < 90) {
                // Tables read from chunks holding duplicates (or no whole pair: kept as they were).
                std::uniform_int_distribution<int> length(0, 40);
                for (size_t k : {CHUNK_FORT, CHUNK_FOGL}) {
                    std::vector<std::pair<int16_t, int16_t>> pairs(static_cast<size_t>(length(rng)));
                    for (auto &p : pairs)
                        p = {draw(), draw()};
                    font.chunks[k].image = chunk_of(pairs, static_cast<size_t>(step % 4));
                    font.chunks[k].length = static_cast<uint32_t>(font.chunks[k].image.size());
                    scan_load(k == CHUNK_FORT ? want_fort : want_fogl, pairs);
                }
                ASSERT_EQ(CHUNK_OK, chunk_pairs_load(font)) << at;
            } else if (o < 93) {
                font.pairs = chunk_pair_tables();
                want_fort = want_fogl = scanned_table();
            } else if (o < 97) {
                kept_fort = font.pairs.fort;
                kept_fogl = font.pairs.fogl;
                kept_want_fort = want_fort;
                kept_want_fogl = want_fogl;
            } else {
                font.pairs.fort = kept_fort;
                font.pairs.fogl = kept_fogl;
                want_fort = kept_want_fort;
                want_fogl = kept_want_fogl;
            }
            expect_same(want_fort, font.pairs.fort, at + " FORT");
            expect_same(want_fogl, font.pairs.fogl, at + " FOGL");
            if (HasFailure())
                return;
        }
    }
}

TEST(ChunkPairTable, AFullTableFindsWhatItHoldsAndRefusesANewPair)
{
    // Grown pair by pair: capacity in steps of ten up to the limit.
    chunk_font font;
    pair_table &fort = font.pairs.fort;
    uint16_t index = 0;
    for (uint32_t i = 0; i < PAIR_TABLE_MAX; ++i) {
        ASSERT_EQ(CHUNK_OK, pair_table_find_or_add(fort, static_cast<int16_t>(i), static_cast<int16_t>(~i), index));
        ASSERT_EQ(i, index);
        ASSERT_EQ(std::min<uint32_t>((i / PAIR_TABLE_GROWTH + 1) * PAIR_TABLE_GROWTH, PAIR_TABLE_MAX), fort.capacity);
    }
    EXPECT_EQ(CHUNK_NO_MEMORY, pair_table_find_or_add(fort, 1, 1, index));
    EXPECT_EQ(PAIR_TABLE_MAX, fort.count);
    ASSERT_EQ(CHUNK_OK, pair_table_find_or_add(fort, static_cast<int16_t>(65534u), static_cast<int16_t>(~65534u), index));
    EXPECT_EQ(65534, index);

    // Loaded full, the last pair held twice: the first of the two is named.
    std::vector<std::pair<int16_t, int16_t>> pairs(PAIR_TABLE_MAX, {3, 3});
    pairs[100] = {9, 9};
    pairs[PAIR_TABLE_MAX - 1] = {9, 9};
    font.io = chunk_accessors_for(false);
    font.chunks[CHUNK_FOGL].image = chunk_of(pairs, 0);
    font.chunks[CHUNK_FOGL].length = static_cast<uint32_t>(font.chunks[CHUNK_FOGL].image.size());
    ASSERT_EQ(CHUNK_OK, chunk_pairs_load(font));
    ASSERT_EQ(PAIR_TABLE_MAX, font.pairs.fogl.count);
    EXPECT_EQ(CHUNK_OK, pair_table_find_or_add(font.pairs.fogl, 9, 9, index));
    EXPECT_EQ(100, index);
    EXPECT_EQ(CHUNK_OK, pair_table_find_or_add(font.pairs.fogl, 3, 3, index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(CHUNK_NO_MEMORY, pair_table_find_or_add(font.pairs.fogl, 3, 4, index));
    EXPECT_EQ(PAIR_TABLE_MAX, font.pairs.fogl.count);

    // One pair more than the limit is a damaged table.
    pairs.emplace_back(1, 2);
    font.chunks[CHUNK_FORT].image = chunk_of(pairs, 0);
    font.chunks[CHUNK_FORT].length = static_cast<uint32_t>(font.chunks[CHUNK_FORT].image.size());
    EXPECT_EQ(CHUNK_BAD_TABLE, chunk_pairs_load(font));
}

// --- What a save costs in the target's tables. ---

// The pair of the n-th reference a character's fields make; the cost must not depend on it.
struct value_pattern {
    const char *name;
    std::function<std::pair<int16_t, int16_t>(uint32_t)> pair_of;
};
// None of them is (v, 0), which a new font's fixed lines may hold.
const value_pattern kPatterns[] = {
    {"ascending", [](uint32_t n) { return std::pair<int16_t, int16_t>(static_cast<int16_t>(n), static_cast<int16_t>(n + 1)); }},
    {"one first value, seconds differ",
     [](uint32_t n) { return std::pair<int16_t, int16_t>(7, static_cast<int16_t>(n)); }},
    {"descending from the top",
     [](uint32_t n) { return std::pair<int16_t, int16_t>(static_cast<int16_t>(32767 - n), static_cast<int16_t>(-n)); }},
    // Keys 65536 apart, a multiple of any power-of-two table size a hash would use.
    {"keys sharing their low bits",
     [](uint32_t n) { return std::pair<int16_t, int16_t>(static_cast<int16_t>(n), 3); }},
};

enum class Target { new_font, holding_others_first };

// Each character's typed fields name two FORT pairs (type 4), two FOGL lines (type 3) and one of
// each (type 15): five pairs of its own, none of them a fixed line.
constexpr uint32_t kPairsPerCharacter = 5;
constexpr int kBase = 250;
constexpr int kFactor = 8;
// Six references a save, each looking at one entry; a scan looks at hundreds at 1x.
constexpr double kVisitsPerSave = 12;

class ChunkPairTableCost : public ChunkTest {
protected:
    // The model of character k, its references naming the source tables' pairs made for it.
    static void fill_model(char_record_model &m, uint32_t k)
    {
        m.number = static_cast<int32_t>(k);
        m.twidth = 600;
        m.xmax = 400;
        m.ymax = 600;
        m.codes = {RWB_START, RWB_ANCHOR, RWB_ANCHOR};
        m.x = {0, 400, 0};
        m.y = {0, 0, 600};
        m.contour_last = {2};
        m.direction = {1};
        m.order = {0};
        m.color = {0};
        const auto fort = [k](uint16_t i) { return static_cast<uint16_t>(3 * k + i); };
        const auto fogl = [k](uint16_t i) { return static_cast<uint16_t>(FOGL_FIXED_LINES + 2 * k + i); };
        const auto set = [&m](int type, std::vector<uint16_t> words) {
            typed_field &f = (*m.fields)[static_cast<size_t>(type - 1)];
            f.type = static_cast<uint16_t>(type);
            f.width = typed_field_width(type);
            f.count = static_cast<uint16_t>(words.size() * 2 / f.width);
            f.words = std::move(words);
        };
        set(4, {1, 2, fort(0), 3, 4, fort(1)});
        set(3, {5, fogl(0), 6, fogl(1)});
        set(15, {1, 2, fort(2), fogl(0)});
    }

    // The source's tables: three FORT and two FOGL pairs for each of n characters.
    static chunk_pair_tables source_tables(const value_pattern &p, uint32_t n)
    {
        chunk_pair_tables t;
        for (uint16_t i = 0; i < FOGL_FIXED_LINES; ++i)
            t.fogl.first.push_back(static_cast<int16_t>(1000 + i)), t.fogl.second.push_back(0);
        t.fogl.count = t.fogl.capacity = FOGL_FIXED_LINES;
        uint16_t index = 0;
        for (uint32_t k = 0; k < n; ++k) {
            for (uint32_t i = 0; i < 3; ++i) {
                const auto [a, b] = p.pair_of(kPairsPerCharacter * k + i);
                EXPECT_EQ(CHUNK_OK, pair_table_find_or_add(t.fort, a, b, index));
            }
            for (uint32_t i = 3; i < kPairsPerCharacter; ++i) {
                const auto [a, b] = p.pair_of(kPairsPerCharacter * k + i);
                EXPECT_EQ(CHUNK_OK, pair_table_find_or_add(t.fogl, a, b, index));
            }
        }
        return t;
    }

    // Writes n characters through the typed-field transfer into a target and gives the table
    // entries looked at per save, or -1 when a call failed.
    double visits_per_save(const value_pattern &p, Target target, uint32_t n)
    {
        const chunk_pair_tables source = source_tables(p, n);
        const std::string path_b = path("target.ii");
        unlink(path_b.c_str());
        std::unique_ptr<chunk_font> b = open_font(path_b, 2, 0);
        if (b == nullptr)
            return -1;
        if (target == Target::holding_others_first) {
            // Pairs no character names fill the tables first, then every pair a character names:
            // each lookup finds its pair behind all the others. Read back from the file.
            uint16_t index = 0;
            for (uint32_t i = 0; i < 2 * kPairsPerCharacter * n; ++i)
                for (pair_table *t : {&b->pairs.fort, &b->pairs.fogl})
                    if (pair_table_find_or_add(*t, static_cast<int16_t>(-1 - static_cast<int32_t>(i % 30000)),
                                               static_cast<int16_t>(i / 30000 + 100), index) != CHUNK_OK)
                        return -1;
            for (uint32_t i = 0; i < kPairsPerCharacter * n; ++i) {
                const auto [x, y] = p.pair_of(i);
                for (pair_table *t : {&b->pairs.fort, &b->pairs.fogl})
                    if (pair_table_find_or_add(*t, x, y, index) != CHUNK_OK)
                        return -1;
            }
            // A font without characters is not written.
            if (write_char(b.get(), static_cast<int>(n) + 1, ring(8, 0)) != 0)
                return -1;
            close_font(b);
            b = open_font(path_b, 1, 0);
            if (b == nullptr)
                return -1;
        }
        const uint16_t held_fort = b->pairs.fort.count, held_fogl = b->pairs.fogl.count;
        std::unique_ptr<char_record_model> m = char_record_model_new(1, 3);
        const uint64_t before = b->pairs.fort.index.visits + b->pairs.fogl.index.visits;
        int failed = 0;
        for (uint32_t k = 0; k < n; ++k) {
            fill_model(*m, k);
            m->pairs = &source;
            uint32_t number = k + 1;
            failed += chunk_char_transfer(3, *b, *m, number) != CHUNK_OK;
        }
        const uint64_t visits = b->pairs.fort.index.visits + b->pairs.fogl.index.visits - before;
        // The pairs the characters name reach the target once each.
        const uint32_t added = target == Target::new_font ? 1 : 0;
        EXPECT_EQ(held_fort + added * 3 * n, b->pairs.fort.count);
        EXPECT_EQ(held_fogl + added * 2 * n, b->pairs.fogl.count);
        close_font(b);
        return failed != 0 ? -1 : static_cast<double>(visits) / n;
    }
};

TEST_F(ChunkPairTableCost, SavesLookAtAFewPairsEachAtOneAndEightTimesTheCharactersWhateverTheValues)
{
    for (const value_pattern &p : kPatterns) {
        for (Target t : {Target::new_font, Target::holding_others_first}) {
            SCOPED_TRACE(std::string(p.name) + (t == Target::new_font ? ", new target" : ", target holding others"));
            const double small = visits_per_save(p, t, kBase);
            const double large = visits_per_save(p, t, kFactor * kBase);
            ASSERT_GE(small, 0);
            ASSERT_GE(large, 0);
            EXPECT_LE(small, kVisitsPerSave);
            EXPECT_LE(large, kVisitsPerSave);
        }
    }
}

}  // namespace
