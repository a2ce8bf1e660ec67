// Where the test fixtures live: the Type 1 fonts of the Debian packages, the readable sources in
// tests/data and the fonts the build assembles from them.
#pragma once

#include <string>
#include <vector>

namespace zen_test {

std::string urw_font(const std::string &file);
std::string texgyre_font(const std::string &file);
std::string lmodern_font(const std::string &file);
std::string built_font(const std::string &file);
std::string data_file(const std::string &file);
// The fuzzers' seed corpus of one target.
std::string fuzz_corpus_dir(const std::string &target);

// Every *.pfb of a directory, sorted by name.
std::vector<std::string> fonts_in(const std::string &directory);
// The 35 fonts of fonts-urw-base35 (the directory holds other packages' fonts too).
std::vector<std::string> urw_base35_fonts();

}  // namespace zen_test
