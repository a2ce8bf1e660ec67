// The fuzz harness: plain fonts encrypted into real ones, one font through the reader and the
// decoder, two fonts through a whole comparison run in a scratch directory.
#include "fuzz/fuzz_harness.h"

#include "engine/digitization_match.h"
#include "engine/t1_charstring.h"
#include "engine/t1_font.h"
#include "engine/t1_font_loader.h"
#include "engine/t1_font_reader.h"
#include "engine/t1_font_values.h"
#include "engine/t1_private_parser.h"
#include "engine/t1diff.h"
#include "glyphlib/file_write_back.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace zen_fuzz {

namespace {

// The clear text put in front of a plain font that has no eexec of its own.
constexpr std::string_view default_clear_text =
    "%!PS-AdobeFont-1.0: ZenFuzz 001.000\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
    "/FontBBox {0 0 1000 1000} readonly def\n"
    "currentfile eexec\n";
// lenIV as the parser takes it: random bytes in front of every encrypted string.
constexpr size_t len_iv = 4;
// Hexadecimal eexec lines are written this wide, as font tools do.
constexpr size_t hex_line_width = 64;
// The usual trailer: 512 zeros in lines of 64, then cleartomark.
constexpr size_t trailer_zero_lines = 8;

std::string encrypt(std::string_view plain, uint16_t r)
{
    std::string out;
    out.reserve(plain.size() + len_iv);
    auto put = [&](uint8_t p) {
        auto c = static_cast<uint8_t>(p ^ (r >> 8));
        r = static_cast<uint16_t>((static_cast<uint32_t>(c) + r) * 52845u + 22719u);
        out += static_cast<char>(c);
    };
    for (size_t i = 0; i < len_iv; ++i)
        put(0);
    for (char ch : plain)
        put(static_cast<uint8_t>(ch));
    return out;
}

std::string charstring_encrypt(std::string_view plain) { return encrypt(plain, 4330); }

std::string eexec_encrypt(std::string_view plain) { return encrypt(plain, 55665); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_token_at(std::string_view text, size_t i)
{
    // The parser's rule: 'D' or '|', behind 'R', '-' or 'V', behind a blank.
    if (i < 2)
        return false;
    char c = text[i];
    char before = text[i - 1];
    return (c == 'D' || c == '|') && (before == 'R' || before == '-' || before == 'V') && text[i - 2] == ' ';
}

// The private text with every charstring body encrypted and its length counted with lenIV.
std::string encrypt_charstrings(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t copied = 0;  // text before this index is in out
    for (size_t i = 0; i < text.size(); ++i) {
        if (!is_token_at(text, i))
            continue;
        size_t digits_end = i - 2;  // the blank in front of the token
        size_t digits = digits_end;
        while (digits > copied && is_digit(text[digits - 1]))
            --digits;
        if (digits == digits_end || digits_end - digits > 9)
            continue;  // no usable length: the parser sees the token as it stands
        size_t n = std::stoul(std::string(text.substr(digits, digits_end - digits)));
        size_t body = i + 2;  // behind the separator byte
        if (body > text.size())
            break;
        size_t available = std::min(n, text.size() - body);
        out.append(text.substr(copied, digits - copied));
        out += std::to_string(n + len_iv);
        out.append(text.substr(digits_end, body - digits_end));
        out += charstring_encrypt(text.substr(body, available));
        copied = body + available;
        i = copied == 0 ? 0 : copied - 1;
    }
    out.append(text.substr(copied));
    return out;
}

std::string hex_lines(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + bytes.size() / (hex_line_width / 2) + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        if ((i + 1) % (hex_line_width / 2) == 0)
            out += '\n';
    }
    return out;
}

std::string pfb_segment(uint8_t type, std::string_view data)
{
    std::string out;
    out += static_cast<char>(0x80);
    out += static_cast<char>(type);
    auto n = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xff);
    out.append(data);
    return out;
}

constexpr std::string_view scratch_prefix = "zen-fuzz-";

bool write_whole_file(const std::string &path, const std::string &content)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && ok;
}

bool is_regular_file(const std::string &path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Removes what the run wrote (regular files, one level of directories) and the directory itself.
void remove_tree(const std::string &path)
{
    for (const std::string &name : directory_entries(path)) {
        std::string child = path + "/" + name;
        if (is_regular_file(child))
            unlink(child.c_str());
        else
            remove_tree(child);
    }
    rmdir(path.c_str());
}

// A run that crashed or timed out leaves its scratch directory behind; those of processes that no
// longer live are removed (the process id is part of the name).
void remove_stale_scratch(const std::string &base)
{
    for (const std::string &name : directory_entries(base)) {
        if (name.compare(0, scratch_prefix.size(), scratch_prefix) != 0)
            continue;
        long pid = std::strtol(name.c_str() + scratch_prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            remove_tree(base + "/" + name);
    }
}

// A fresh scratch parent under /dev/shm (memory, so millions of runs spare the disk), else under
// the temporary directory.
std::string make_scratch_parent()
{
    static bool swept = false;
    for (const char *base : {"/dev/shm", "/tmp"}) {
        if (!swept)
            remove_stale_scratch(base);
        std::string pattern = std::string(base) + "/" + std::string(scratch_prefix) + std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) {
            swept = true;
            return std::string(name.data());
        }
    }
    return "";
}

int ignore_message(void *, const char *) { return 0; }

// GetVals reads at most this many numbers, as the run does.
constexpr int font_value_limit = 100;
constexpr const char *font_value_keys[] = {"/FontBBox", "/BlueValues", "/StdHW", "/StdVW", "/StemSnapH",
                                           "/StemSnapV"};

constexpr const char *selected_names[] = {"A", "a", "Aacute", ".notdef", "g"};


}  // namespace

std::string build_font(std::string_view bytes, unsigned flags)
{
    if ((flags & font_plain) == 0)
        return std::string(bytes);
    std::string clear;
    std::string_view secret = bytes;
    size_t eexec = bytes.find("eexec");
    if (eexec == std::string_view::npos) {
        clear = default_clear_text;
    } else {
        size_t behind = eexec + 5;
        if (behind < bytes.size() && (bytes[behind] == '\r' || bytes[behind] == '\n'))
            ++behind;
        clear = std::string(bytes.substr(0, behind));
        secret = bytes.substr(behind);
    }
    std::string encrypted = eexec_encrypt(encrypt_charstrings(secret));
    if ((flags & font_hex) != 0)
        encrypted = hex_lines(encrypted);
    std::string trailer = "\n";
    for (size_t i = 0; i < trailer_zero_lines; ++i)
        trailer += std::string(hex_line_width, '0') + "\n";
    trailer += "cleartomark\n";
    if ((flags & font_pfb) == 0)
        return clear + encrypted + trailer;
    return pfb_segment(1, clear) + pfb_segment((flags & font_hex) != 0 ? 1 : 2, encrypted) +
           pfb_segment(1, trailer) + std::string("\x80\x03", 2);
}

void read_font(const uint8_t *input, size_t size)
{
    if (size == 0)
        return;
    unsigned flags = input[0];
    std::string font_bytes =
        build_font(std::string_view(reinterpret_cast<const char *>(input + 1), size - 1), flags);

    t1_source source;
    source.path = "";
    source.length = static_cast<uint32_t>(font_bytes.size());
    source.data = reinterpret_cast<const uint8_t *>(font_bytes.data());
    t1_comparison_font read;
    const t1_read_result result = t1_read_font(source, read);
    if (result == t1_read_result::not_loaded)
        return;
    // The font-wide values and the matrix are read from the clear text even when the private part fails.
    std::vector<int32_t> values;
    for (const char *key : font_value_keys) {
        int count = 0;
        (void)GetVals(read.data.get(), read.length, key, values, font_value_limit, count);
    }
    double m[6] = {};
    (void)t1_font_matrix(std::string_view(reinterpret_cast<const char *>(read.data.get()), read.length), m[0], m[1],
                         m[2], m[3], m[4], m[5]);
    if (result != t1_read_result::read)
        return;

    // The hints are allocated once, as the run allocates them once for all its characters: the
    // fuzzer then also sees what one decoding leaves behind for the next.
    static t1_hint_output hints;
    static const bool hints_ready = t1_allocate_hints(hints, t1_hint_capacity) == 0;
    if (!hints_ready)
        return;
    t1_font &font = read.font;
    const std::vector<t1_subr_stems> &stems = read.stems;
    int flex = (flags & reader_flex) != 0 ? t1_flex_on : t1_flex_off;
    int hint_mode = (flags & reader_counter_hints) != 0 ? t1_hint_replacement + 1 : t1_hint_replacement;
    for (int32_t i = 0; i < font.stored_count; ++i) {
        t1_char_header header;
        t1_init_char_header(header);
        (void)t1_run_charstring(i, header, font, flex, hint_mode, stems, hints, t1_hint_capacity);
    }
}

std::vector<std::string> directory_entries(const std::string &path)
{
    std::vector<std::string> names;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "zen_fuzz: %s\n", what.c_str());
    std::abort();
}

void compare_run(const uint8_t *input, size_t size)
{
    if (size < 2)
        return;
    unsigned run_flags = input[0];
    unsigned font_flags = input[1];
    std::string_view rest(reinterpret_cast<const char *>(input + 2), size - 2);
    std::string_view first = rest;
    std::string_view second = rest;
    size_t cut = rest.find(font_separator);
    if (cut != std::string_view::npos) {
        first = rest.substr(0, cut);
        second = rest.substr(cut + font_separator.size());
    }

    run_layout layout;
    layout.parent = make_scratch_parent();
    if (layout.parent.empty())
        fail("no scratch directory");
    layout.fonts = layout.parent + "/fonts";
    layout.run = layout.parent + "/run";
    layout.report = layout.run + "/report.txt";
    layout.plots = layout.run + "/plots/";
    std::string first_path = layout.fonts + "/first.pfb";
    std::string second_path = layout.fonts + "/second.pfb";
    std::string first_font = build_font(first, font_flags & 7u);
    std::string second_font = build_font(second, (font_flags >> 3) & 7u);
    if (mkdir(layout.fonts.c_str(), 0700) != 0 || mkdir(layout.run.c_str(), 0700) != 0 ||
        mkdir(layout.plots.c_str(), 0700) != 0 || !write_whole_file(first_path, first_font) ||
        !write_whole_file(second_path, second_font))
        fail("cannot set up " + layout.parent);

    std::vector<const char *> names;
    if ((run_flags & run_names) != 0)
        names.assign(std::begin(selected_names), std::end(selected_names));
    active_layout = &layout;
    CompareT1Fonts(first_path.c_str(), second_path.c_str(), layout.report.c_str(), static_cast<int>(run_flags & 3u),
                   1, (run_flags & run_svg) != 0 ? 1 : 0, (run_flags & run_marks) != 0 ? 1 : 0, 1,
                   names.empty() ? nullptr : names.data(), static_cast<int>(names.size()), layout.plots.c_str(),
                   ignore_message);
    active_layout = nullptr;

    // Nothing but the report and plain files in the plot directory; the fonts untouched.
    std::vector<std::string> parent_entries = directory_entries(layout.parent);
    if (parent_entries.size() != 2)
        fail("unexpected entry beside the run directory in " + layout.parent);
    for (const std::string &name : directory_entries(layout.run)) {
        if (name == "report.txt" && is_regular_file(layout.report))
            continue;
        if (name == "plots")
            continue;
        fail("unexpected file in the run directory: " + name);
    }
    for (const std::string &name : directory_entries(layout.plots)) {
        if (!is_regular_file(layout.plots + name))
            fail("plot directory holds a non-file: " + name);
    }
    if (directory_entries(layout.fonts).size() != 2)
        fail("the font directory changed");
    if (!is_regular_file(layout.report))
        fail("no report written");
    remove_tree(layout.parent);
}

bool write_allowed(const char *path)
{
    if (active_layout == nullptr || path == nullptr)
        return true;
    std::string_view p(path);
    if (p == active_layout->report)
        return true;
    // The report's temporary file beside it, which takes the report's name once it is complete.
    std::string_view run = active_layout->run;
    if (p.size() > run.size() + 1 && p.substr(0, run.size()) == run && p[run.size()] == '/') {
        std::string_view name = p.substr(run.size() + 1);
        if (name.find('/') == std::string_view::npos && name.substr(0, std::strlen(glyphlib::temporary_prefix)) ==
                                                            glyphlib::temporary_prefix)
            return true;
    }
    std::string_view plots = active_layout->plots;
    if (p.size() <= plots.size() || p.substr(0, plots.size()) != plots)
        return false;
    std::string_view name = p.substr(plots.size());
    return name.find('/') == std::string_view::npos && name != "." && name != "..";
}

bool opens_for_writing(const char *mode)
{
    return mode != nullptr && (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
                               std::strchr(mode, '+') != nullptr);
}

}  // namespace zen_fuzz
