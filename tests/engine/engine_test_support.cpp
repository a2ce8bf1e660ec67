// Helpers shared by the engine tests.
#include "engine_test_support.h"

#include "engine/t1diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace zen_test {

std::string urw_font(const std::string &file) { return std::string(ZEN_URW_DIR) + "/" + file; }
std::string texgyre_font(const std::string &file) { return std::string(ZEN_TEXGYRE_DIR) + "/" + file; }
std::string lmodern_font(const std::string &file) { return std::string(ZEN_LMODERN_DIR) + "/" + file; }
std::string built_font(const std::string &file) { return std::string(ZEN_TEST_BUILD_DATA_DIR) + "/" + file; }
std::string data_file(const std::string &file) { return std::string(ZEN_TEST_DATA_DIR) + "/" + file; }

std::vector<std::string> fonts_in(const std::string &directory)
{
    std::vector<std::string> fonts;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".pfb")
            fonts.push_back(entry.path().string());
    }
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
            if (name.rfind(family, 0) == 0) {
                fonts.push_back(font);
                break;
            }
        }
    }
    return fonts;
}

bool file_exists(const std::string &path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "";
    std::string content(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

bool write_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    return static_cast<bool>(out);
}

int run_command(const std::string &command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "zen_engine_XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        path_ = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code error;
    if (!path_.empty())
        fs::remove_all(path_, error);
}

std::string make_pfa(const std::string &pfb, const TempDir &dir)
{
    std::string pfa = dir.file(fs::path(pfb).stem().string() + ".pfa");
    if (run_command("t1ascii " + shell_quote(pfb) + " " + shell_quote(pfa)) != 0)
        return "";
    return pfa;
}

std::vector<std::string> t1disasm_glyph_names(const std::string &font, const TempDir &dir)
{
    std::vector<std::string> names;
    std::string out = dir.file("names.txt");
    if (run_command("t1disasm " + shell_quote(font) + " " + shell_quote(out)) != 0)
        return names;
    bool in_charstrings = false;
    for (const std::string &line : lines_of(read_file(out))) {
        if (line.find("/CharStrings ") != std::string::npos)
            in_charstrings = true;
        else if (in_charstrings && line.size() > 3 && line[0] == '/' && line[1] != '.' &&
                 line.compare(line.size() - 2, 2, " {") == 0)
            names.push_back(line.substr(1, line.size() - 3));
    }
    return names;
}

std::string t1asm_font(const std::string &text, const std::string &name, const TempDir &dir)
{
    std::string source = dir.file(name + ".t1d");
    std::string font = dir.file(name);
    bool pfa = name.size() > 4 && name.compare(name.size() - 4, 4, ".pfa") == 0;
    if (!write_file(source, text) ||
        run_command(std::string("t1asm ") + (pfa ? "-a " : "-b ") + shell_quote(source) + " " + shell_quote(font)) != 0)
        return "";
    return font;
}

int compare(const std::string &first, const std::string &second, const std::string &report_path,
            const CompareCall &call)
{
    std::vector<const char *> names;
    for (const std::string &name : call.names)
        names.push_back(name.c_str());
    return CompareT1Fonts(first.c_str(), second.c_str(), report_path.c_str(), call.mode, call.plot, call.svg,
                          call.marks, call.listing, names.empty() ? nullptr : names.data(),
                          static_cast<int>(names.size()), call.plot_directory.c_str(), nullptr);
}

SplitReport split_report(const std::string &report)
{
    static const std::string marker = "\n\nProcessing character ";
    static const std::string tail_marker = "Character only in second font, not compared : ";
    static const std::string end_marker = "\nEnd of report. \n";
    SplitReport split;
    size_t at = report.find(marker);
    split.head = report.substr(0, at);
    while (at != std::string::npos) {
        size_t line_end = report.find('\n', at + marker.size());
        std::string line = report.substr(at + marker.size(), line_end - at - marker.size());
        ReportBlock block;
        block.index = std::atoi(line.c_str());
        size_t quote = line.find('"');
        if (quote != std::string::npos && line.size() > quote + 1)
            block.name = line.substr(quote + 1, line.size() - quote - 2);
        size_t next = report.find(marker, line_end);
        block.body = report.substr(line_end + 1, next == std::string::npos ? std::string::npos : next - line_end - 1);
        split.blocks.push_back(block);
        at = next;
    }
    if (!split.blocks.empty()) {
        std::string &last = split.blocks.back().body;
        size_t cut = last.find(tail_marker);
        if (cut == std::string::npos)
            cut = last.rfind(end_marker);
        if (cut != std::string::npos) {
            split.tail = last.substr(cut);
            last.erase(cut);
        }
    } else {
        size_t cut = split.head.find(tail_marker);
        if (cut == std::string::npos)
            cut = split.head.rfind(end_marker);
        if (cut != std::string::npos) {
            split.tail = split.head.substr(cut);
            split.head.erase(cut);
        }
    }
    return split;
}

const char *const font_value_keys[6] = {"FontBBox", "BlueValues", "StdHW", "StdVW", "StemSnapH", "StemSnapV"};

std::vector<std::string> empty_value_keys(const std::string &font)
{
    std::vector<std::string> keys;
    TempDir dir;
    std::string text_file = dir.file("font.txt");
    if (run_command("t1disasm " + shell_quote(font) + " " + shell_quote(text_file)) != 0) {
        ADD_FAILURE() << "t1disasm failed on " << font;
        return keys;
    }
    std::string text = read_file(text_file);
    static const std::regex empty_array("^\\s*[\\[{]\\s*[\\]}]");
    for (const char *key : font_value_keys) {
        std::string slash_key = std::string("/") + key;
        size_t at = text.find(slash_key);
        if (at != std::string::npos && std::regex_search(text.substr(at + slash_key.size(), 64), empty_array))
            keys.push_back(key);
    }
    return keys;
}

void expect_identical_self_report(const std::string &report, const std::string &label,
                                  const std::vector<std::string> &empty_keys)
{
    static const std::string identical_block = "    Comparing Metrics ...... identical.\n"
                                               "    Comparing Digitizations......  identical.\n"
                                               "    Comparing Hints ...... identical.\n";
    SCOPED_TRACE(label);
    for (const char *key : font_value_keys) {
        bool empty = std::find(empty_keys.begin(), empty_keys.end(), key) != empty_keys.end();
        std::string line = std::string("Comparing ") + key + " ......" +
                           (empty ? std::string("Cannot find correct values for ") + key + " in first font.\n"
                                  : std::string(" identical.\n"));
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }
    size_t counts = report.find("\nNumber of characters: \n");
    ASSERT_NE(counts, std::string::npos);
    int first = 0;
    int second = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + counts, "\nNumber of characters: \n%d chars in first font \n%d", &first,
                          &second),
              2);
    EXPECT_EQ(first, second);
    SplitReport split = split_report(report);
    ASSERT_EQ(split.blocks.size(), static_cast<size_t>(first));
    size_t wrong = 0;
    for (size_t i = 0; i < split.blocks.size(); ++i) {
        const ReportBlock &block = split.blocks[i];
        if (block.index != static_cast<int>(i) || block.body != identical_block) {
            if (++wrong <= 3)
                ADD_FAILURE() << "block " << i << " \"" << block.name << "\":\n" << block.body;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(report.find("+++"), std::string::npos);
    EXPECT_EQ(split.tail, "\nEnd of report. \n");
}

void expect_fonts_identical_to_themselves(const std::vector<std::string> &fonts, const std::vector<int> &modes)
{
    TempDir dir;
    std::string report = dir.file("report.txt");
    for (const std::string &font : fonts) {
        std::vector<std::string> empty_keys = empty_value_keys(font);
        for (int mode : modes) {
            CompareCall call;
            call.mode = mode;
            ASSERT_EQ(compare(font, font, report, call), 0);
            expect_identical_self_report(read_file(report), font + " mode " + std::to_string(mode), empty_keys);
        }
    }
}

size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string cs_number(int32_t v)
{
    std::string out;
    if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        v -= 108;
        out += static_cast<char>(v / 256 + 247);
        out += static_cast<char>(v % 256);
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        out += static_cast<char>(v / 256 + 251);
        out += static_cast<char>(v % 256);
    } else {
        auto u = static_cast<uint32_t>(v);
        out += static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((u >> shift) & 0xff);
    }
    return out;
}

std::string cs_op(int code)
{
    if (code >= 32)
        return std::string(1, static_cast<char>(12)) + static_cast<char>(code - 32);
    return std::string(1, static_cast<char>(code));
}

namespace {
std::string encrypt(const std::string &plain, uint16_t r)
{
    std::string out;
    for (char ch : std::string(4, '\0') + plain) {
        auto c = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (r >> 8));
        r = static_cast<uint16_t>((static_cast<uint32_t>(c) + r) * 52845u + 22719u);
        out += static_cast<char>(c);
    }
    return out;
}
}  // namespace

std::string charstring_encrypt(const std::string &plain) { return encrypt(plain, 4330); }
std::string eexec_encrypt(const std::string &plain) { return encrypt(plain, 55665); }

std::string binary_pfa(const std::string &clear_text, const std::string &private_text)
{
    std::string zeros;
    for (int line = 0; line < 8; ++line)
        zeros += std::string(64, '0') + "\n";
    return clear_text + "currentfile eexec\n" + eexec_encrypt(private_text) + "\n" + zeros + "cleartomark\n";
}

std::string rd_entry(const std::string &prefix, const std::string &plain, const std::string &suffix,
                     const std::string &length_text)
{
    std::string encrypted = charstring_encrypt(plain);
    std::string length = length_text.empty() ? std::to_string(encrypted.size()) : length_text;
    return prefix + length + " RD " + encrypted + suffix;
}

}  // namespace zen_test
