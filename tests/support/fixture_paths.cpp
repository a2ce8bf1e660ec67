// Fixture paths, set by the build from where the packages install their fonts.
#include "tests/support/fixture_paths.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace zen_test {

// Joins directories fixed at build time with a caller's file name. The six path functions never
// look at the disk, so a missing fixture shows up only when something opens it. The two listing
// functions do read it: urw_base35_fonts filters by name what fonts_in returns, and so keeps its
// full paths and sorted order.
std::string urw_font(const std::string &file) { return std::string(ZEN_URW_DIR) + "/" + file; }
std::string texgyre_font(const std::string &file) { return std::string(ZEN_TEXGYRE_DIR) + "/" + file; }
std::string lmodern_font(const std::string &file) { return std::string(ZEN_LMODERN_DIR) + "/" + file; }
std::string built_font(const std::string &file) { return std::string(ZEN_TEST_BUILD_DATA_DIR) + "/" + file; }
std::string data_file(const std::string &file) { return std::string(ZEN_TEST_DATA_DIR) + "/" + file; }
std::string fuzz_corpus_dir(const std::string &target) { return std::string(ZEN_FUZZ_CORPUS_DIR) + "/" + target; }

std::vector<std::string> fonts_in(const std::string &directory)
{
    std::vector<std::string> fonts;
    std::error_code error;
    // With the error code passed, a directory that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto &entry : fs::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".pfb")
            fonts.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps runs comparable.
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

std::vector<std::string> urw_base35_fonts()
{
    static const char *const families[] = {"C059-", "D050000L", "NimbusMonoPS-", "NimbusRoman-", "NimbusSans-",
                                           "NimbusSansNarrow-", "P052-", "StandardSymbolsPS", "URWBookman-",
                                           "URWGothic-", "Z003-"};
    std::vector<std::string> fonts;
    for (const std::string &font : fonts_in(ZEN_URW_DIR)) {
        std::string name = fs::path(font).filename().string();
        for (const char *family : families) {
            // Matches at position 0 only. The hyphens matter: NimbusSansNarrow-Bold.pfb does not
            // match "NimbusSans-".
            if (name.rfind(family, 0) == 0) {
                fonts.push_back(font);
                break;
            }
        }
    }
    return fonts;
}

}  // namespace zen_test
