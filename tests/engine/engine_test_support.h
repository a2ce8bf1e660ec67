// Helpers shared by the engine tests: fixture font paths, temporary directories, small file and
// tool utilities, a builder for hand-made encrypted font bytes, and report splitting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zen_test {

// Paths of the installed Debian fonts and of the fonts assembled from tests/data.
std::string urw_font(const std::string &file);
std::string texgyre_font(const std::string &file);
std::string lmodern_font(const std::string &file);
std::string built_font(const std::string &file);
std::string data_file(const std::string &file);
// Every *.pfb of a directory, sorted by name.
std::vector<std::string> fonts_in(const std::string &directory);

// The 35 fonts of fonts-urw-base35 (the directory holds other packages' fonts too).
std::vector<std::string> urw_base35_fonts();

bool file_exists(const std::string &path);
std::string read_file(const std::string &path);
bool write_file(const std::string &path, const std::string &content);
// Runs a shell command line; returns its exit status.
int run_command(const std::string &command);
std::string shell_quote(const std::string &text);

// A fresh directory under the system's temporary directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Hexadecimal PFA made from a PFB with t1ascii, in dir; empty when the tool failed.
std::string make_pfa(const std::string &pfb, const TempDir &dir);

// Glyph names in file order as t1disasm reads them, names beginning with '.' left out.
std::vector<std::string> t1disasm_glyph_names(const std::string &font, const TempDir &dir);
// Assembles t1disasm-style text with t1asm (-b PFB, -a PFA) into dir/name; empty when t1asm failed.
std::string t1asm_font(const std::string &text, const std::string &name, const TempDir &dir);

// The arguments of one comparison, with the dialog's defaults.
struct CompareCall {
    int mode = 0;
    int plot = 0;
    int svg = 0;
    int marks = 0;
    int listing = 0;
    std::vector<std::string> names;
    std::string plot_directory;
};
// Runs CompareT1Fonts into report_path; returns its result.
int compare(const std::string &first, const std::string &second, const std::string &report_path,
            const CompareCall &call = {});

// The report split at its "Processing character" lines.
struct ReportBlock {
    int index = 0;
    std::string name;
    std::string body;  // the lines behind the "Processing character" line, up to the next block
};
struct SplitReport {
    std::string head;  // everything before the first block
    std::vector<ReportBlock> blocks;
    std::string tail;  // the second-font-only list and the end line, cut from the last block
};
SplitReport split_report(const std::string &report);
// The six font-wide keys the run compares.
extern const char *const font_value_keys[6];
// Those of the six keys whose first occurrence in the font holds an empty array ("/StemSnapV [] def"),
// read from t1disasm's text of the font.
std::vector<std::string> empty_value_keys(const std::string &font);
// A font compared with itself without listings: the six font values " identical." (a key with an
// empty array "Cannot find correct values ... in first font."), every character's three sections
// " identical.", equal counts, no "+++", nothing only in one font, and the end line.
void expect_identical_self_report(const std::string &report, const std::string &label,
                                  const std::vector<std::string> &empty_keys = {});
// Self-comparison of every font in every given mode, each checked as above.
void expect_fonts_identical_to_themselves(const std::vector<std::string> &fonts, const std::vector<int> &modes);

size_t count_of(const std::string &text, const std::string &part);
std::vector<std::string> lines_of(const std::string &text);

// Hand-made Type 1 bytes: plain charstring numbers and operators, and eexec/charstring encryption
// with four zero bytes in front (lenIV 4).
std::string cs_number(int32_t value);
std::string cs_op(int code);
std::string charstring_encrypt(const std::string &plain);
std::string eexec_encrypt(const std::string &plain);
// A PFA with a binary eexec part holding private_text, and the usual zero trailer.
std::string binary_pfa(const std::string &clear_text, const std::string &private_text);
// "<prefix><length> RD <encrypted charstring><suffix>"; length_text replaces the true length when given.
std::string rd_entry(const std::string &prefix, const std::string &plain, const std::string &suffix,
                     const std::string &length_text = "");

}  // namespace zen_test
