// Files, temporary directories and the t1utils tools for the tests.
#include "tests/support/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace zen_test {

// Gives tests file access, a temporary directory that cleans up after itself, and wrappers around
// the t1utils programs. The wrappers quote their paths with shell_quote, start the tool through
// run_command and put its output in the caller's TempDir, so returned paths last only as long as
// that object. Failures come back as empty or false results, not as test failures.
bool file_exists(const std::string &path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string read_file(const std::string &path)
{
    // Opening at the end lets tellg give the size before the read starts over from 0.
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

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
// since its length is the step to the next search.
size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

int run_command(const std::string &command)
{
    int status = std::system(command.c_str());
    // A shell ended by a signal gives -1, which no real exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "zen_test_XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        path_ = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code error;
    // An empty path_ means the directory was never made, so nothing is removed.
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
        // Names count only after this line, which skips earlier procedures of the same shape. From
        // "/space {", 8 characters long, substr(1, 5) leaves "space".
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
    // The name's ending picks the format: "a.pfa" gives a PFA, other names a PFB.
    bool pfa = name.size() > 4 && name.compare(name.size() - 4, 4, ".pfa") == 0;
    if (!write_file(source, text) ||
        run_command(std::string("t1asm ") + (pfa ? "-a " : "-b ") + shell_quote(source) + " " + shell_quote(font)) != 0)
        return "";
    return font;
}

}  // namespace zen_test
