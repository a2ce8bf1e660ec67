// Files, temporary directories and outside tools as the tests use them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zen_test {

bool file_exists(const std::string &path);
std::string read_file(const std::string &path);
bool write_file(const std::string &path, const std::string &content);
std::vector<std::string> lines_of(const std::string &text);
size_t count_of(const std::string &text, const std::string &part);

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

}  // namespace zen_test
