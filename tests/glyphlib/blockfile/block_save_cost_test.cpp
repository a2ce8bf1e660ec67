// What saves into a block font cost beyond their own records: the directory entries its functions
// look at one by one, counted, stay in proportion to the saves at 1x and 8x the characters, held
// whole and block by block, in every block format, for new, appended and replaced characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/glyphlib/blockfile/block_font_fixture.h"

using namespace block_test;

namespace {

constexpr int kBase = 100;
constexpr int kFactor = 8;
// A save finds its number, the lowest record and the largest number through the directory's index
// and visits no entry. The room the directory needs every 682 new characters moves every entry and
// the index is made again (the block file's layout: the data move up one block at a time), and a
// font just opened builds its index once: at most 6 visits per operation at 8x here (measured). A
// walk at every save costs 60 to 150 at 1x and 500 to 1,200 at 8x.
constexpr double kVisitsPerOperation = 12;

enum class Scenario { new_characters, appended, every_one_replaced, last_one_replaced, lowest_replaced_and_new };

const char *name_of(Scenario s)
{
    switch (s) {
    case Scenario::new_characters:
        return "new characters";
    case Scenario::appended:
        return "appended characters";
    case Scenario::every_one_replaced:
        return "every character replaced";
    case Scenario::last_one_replaced:
        return "the last character replaced over and over";
    case Scenario::lowest_replaced_and_new:
        return "the lowest character replaced and a new one added, by turns";
    }
    return "";
}

// A character of the font's format, its outline set by variant.
BufferPtr character(const std::string &format, int variant)
{
    if (format == "sc")
        return sc_glyph({{static_cast<int16_t>(variant % 50 + 1), 90}, {5, 9, 20, 30}, {3, 400}});
    return glyph(static_cast<float>(variant % 300), 10, static_cast<float>(100 + variant % 211));
}

struct cost_case {
    std::string format;
    bool by_blocks;
    Scenario scenario;
};

// Runs the case on n characters: the directory visits per operation (saves and the write-back), or
// -1 when a call failed.
double visits_per_operation(const temp_dir &dir, const cost_case &c, int n)
{
    // Every case of a format and size starts from the same font, made once.
    const std::string pristine = dir.file(std::to_string(n) + "." + c.format);
    if (!std::filesystem::exists(pristine)) {
        font made(c.format);
        if (made.create(pristine) != 0)
            return -1;
        for (int k = 1; k <= n; ++k) {
            BufferPtr b = character(c.format, k);
            if (made.write(k, b.get()) != 0)
                return -1;
        }
        if (made.write_back() != 0)
            return -1;
    }
    const std::string p = dir.file("cost." + c.format);
    std::filesystem::copy_file(pristine, p, std::filesystem::copy_options::overwrite_existing);
    font f(c.format);
    if (f.open(p, RWS_BLOCK_MODE_OPEN, c.by_blocks ? 'b' : ' ') != 0)
        return -1;
    const long long before = rws_block_directory_visits();
    int operations = 0;
    int failed = 0;
    auto save = [&](int number, int variant, const char *keyword = "write") {
        BufferPtr b = character(c.format, variant);
        failed += f.write(number, b.get(), keyword) != 0;
        ++operations;
    };
    switch (c.scenario) {
    case Scenario::new_characters:
        for (int k = 1; k <= n; ++k)
            save(n + k, k);
        break;
    case Scenario::appended:
        for (int k = 1; k <= n; ++k)
            save(0, k, "app");
        break;
    case Scenario::every_one_replaced:
        for (int k = 1; k <= n; ++k)
            save(k, k + 7);
        break;
    case Scenario::last_one_replaced:
        for (int k = 1; k <= n; ++k)
            save(n, n + k);
        break;
    case Scenario::lowest_replaced_and_new:
        for (int k = 1; k <= n / 2; ++k) {
            save(k, k + 7);
            save(n + k, k);
        }
        break;
    }
    failed += f.write_back() != 0;
    ++operations;
    const long long visits = rws_block_directory_visits() - before;
    return failed != 0 ? -1 : static_cast<double>(visits) / operations;
}

TEST(BlockSaveCost, SavesVisitTheDirectoryInProportionToThemselvesAtOneAndEightTimesTheCharacters)
{
    rws_init_units();
    temp_dir dir;
    for (const char *format : {"be", "tv", "sc"}) {
        for (bool by_blocks : {false, true}) {
            for (Scenario s : {Scenario::new_characters, Scenario::appended, Scenario::every_one_replaced,
                               Scenario::last_one_replaced, Scenario::lowest_replaced_and_new}) {
                SCOPED_TRACE(std::string(format) + (by_blocks ? ", block by block, " : ", held whole, ") + name_of(s));
                const cost_case c{format, by_blocks, s};
                const double small = visits_per_operation(dir, c, kBase);
                const double large = visits_per_operation(dir, c, kFactor * kBase);
                ASSERT_GE(small, 0);
                ASSERT_GE(large, 0);
                EXPECT_LE(small, kVisitsPerOperation);
                EXPECT_LE(large, kVisitsPerOperation);
            }
        }
    }
    rws_init_units();
}

} // namespace
