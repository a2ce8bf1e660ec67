// Fuzz target: arbitrary bytes opened as a chunked font, first read-only, then for writing (tidy-up,
// bounding-box re-checks, a stored and compared character, a flush); every character is read into
// buffer arrays and into the record model. Odd-sized inputs run with the memory area, even ones on
// the file.
//
// Beyond the sanitizers: a flush that gives 0 must keep every character whose record read with 0
// just before it, byte for byte, and the font-wide entries (the FINF chunk byte for byte as it was
// read at the open, FORT, FOGL); the fuzzer is stopped otherwise.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"
#include "glyphlib/chunkfile/chunk_char_access.h"
#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_font_file.h"
#include "glyphlib/chunkfile/chunk_record_model.h"

namespace {

// The memory the font handles allow for a font's character data.
constexpr uint32_t handle_memory = 300000;
constexpr int header_values = 100;
constexpr int contour_words = 6000;
constexpr int point_capacity = 30000;

std::string &scratch()
{
    static std::string path;
    return path;
}

void remove_scratch()
{
    rmdir(scratch().c_str());
}

// One directory per process, in memory where possible, removed when the process ends.
std::string scratch_directory()
{
    for (const char *base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/zen-chunk-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) {
            scratch() = name.data();
            std::atexit(remove_scratch);
            return scratch();
        }
    }
    std::abort();
}

struct arrays {
    std::vector<float> header = std::vector<float>(header_values);
    std::vector<int16_t> contours = std::vector<int16_t>(contour_words);
    std::vector<int16_t> codes = std::vector<int16_t>(point_capacity);
    std::vector<float> x = std::vector<float>(point_capacity);
    std::vector<float> y = std::vector<float>(point_capacity);
};

int access(int mode, chunk_font &font, int &number, arrays &a)
{
    int contour_capacity = contour_words;
    int points = point_capacity;
    int status = 0;
    return chunk_char_access(mode, &font, number, a.header.data(), a.contours.data(), contour_capacity,
                             a.codes.data(), a.x.data(), a.y.data(), points, status);
}

// What a flush has to keep: the record of every number that reads with 0, and the font-wide entries.
struct kept_font {
    std::map<uint32_t, std::array<std::vector<uint8_t>, 4>> records;
    std::vector<finf_entry> finf; // the types present
    std::vector<uint8_t> finf_kept;
    std::vector<uint8_t> finf_bytes; // the FINF chunk as the file held it at the open
    pair_table fort;
    pair_table fogl;
};

kept_font kept_of(chunk_font &font)
{
    kept_font k;
    uint32_t key = 0;
    dir_slot slot;
    for (uint32_t i = 0; chunk_dir_entry(font, i, key, slot); ++i) {
        uint32_t number = key;
        if (k.records.count(number) == 0 && chunk_read_stored(font, 1, number) == CHUNK_OK)
            k.records[number] = font.read_parts.part;
    }
    for (const finf_entry &e : font.finf)
        if (e.length != 0)
            k.finf.push_back(e);
    k.finf_kept = font.finf_kept;
    k.fort = font.pairs.fort;
    k.fogl = font.pairs.fogl;
    return k;
}

bool same_pairs(const pair_table &a, const pair_table &b)
{
    const auto holds = [](const pair_table &t) { return t.first.size() >= t.count && t.second.size() >= t.count; };
    return a.count == b.count && holds(a) && holds(b) && std::equal(a.first.begin(), a.first.begin() + a.count, b.first.begin()) &&
           std::equal(a.second.begin(), a.second.begin() + a.count, b.second.begin());
}

// The FINF chunk of a font just opened, whose image is held until the first flush or save.
std::vector<uint8_t> finf_bytes_of(const chunk_font &font)
{
    const chunk_desc &c = font.chunks[CHUNK_FINF];
    const size_t n = std::min<size_t>(c.length, c.image.size());
    return std::vector<uint8_t>(c.image.begin(), c.image.begin() + static_cast<std::ptrdiff_t>(n));
}

// A FINF entry read back: the same type, kind, value and bytes.
bool same_finf(const finf_entry &before, const finf_entry &after)
{
    return before.type == after.type && before.kind == after.kind && before.length == after.length &&
           (before.kind == 0 ? before.value == after.value : before.data == after.data);
}

void expect_kept(const kept_font &before, const std::string &path, uint32_t memory)
{
    std::unique_ptr<chunk_font> font;
    int mode = CHUNK_MODE_READ_ONLY;
    int status = 0;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    if (status != CHUNK_OK || font == nullptr)
        zen_fuzz::fail("a font flushed with 0 does not open again: status " + std::to_string(status));
    const kept_font after = kept_of(*font);
    for (const auto &[number, parts] : before.records) {
        const auto found = after.records.find(number);
        if (found == after.records.end())
            zen_fuzz::fail("character " + std::to_string(number) + " lost by a flush that gave 0");
        if (found->second != parts)
            zen_fuzz::fail("character " + std::to_string(number) + " changed by a flush that gave 0");
    }
    if (finf_bytes_of(*font) != before.finf_bytes)
        zen_fuzz::fail("FINF bytes changed by a flush that gave 0");
    if (after.finf.size() != before.finf.size() || after.finf_kept != before.finf_kept)
        zen_fuzz::fail("FINF entries lost by a flush that gave 0");
    for (size_t i = 0; i < before.finf.size(); ++i)
        if (!same_finf(before.finf[i], after.finf[i]))
            zen_fuzz::fail("FINF type " + std::to_string(before.finf[i].type) + " changed by a flush that gave 0");
    if (!same_pairs(before.fort, after.fort) || !same_pairs(before.fogl, after.fogl))
        zen_fuzz::fail("pair tables changed by a flush that gave 0");
    mode = 6;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
}

void visit(const std::string &path, int open_mode, uint32_t memory)
{
    static arrays a;
    std::unique_ptr<chunk_font> font;
    int mode = open_mode;
    int status = 0;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    if (status != CHUNK_OK || font == nullptr)
        return;
    const std::vector<uint8_t> finf_at_open = finf_bytes_of(*font);
    std::unique_ptr<char_record_model> model = char_record_model_new(0, 0);
    int number = 0;
    int last_read = -1;
    // Every step finds a strictly higher number, so the walk ends within the directory's size.
    while (access(2, *font, number, a) == CHUNK_OK) {
        last_read = number;
        uint32_t key = static_cast<uint32_t>(number);
        if (model != nullptr)
            (void)chunk_char_transfer(1, *font, *model, key);
    }
    if (last_read >= 0) {
        number = last_read;
        (void)access(7, *font, number, a);
    }
    if (open_mode == CHUNK_MODE_WRITE && last_read >= 0) {
        number = last_read;
        if (access(1, *font, number, a) == CHUNK_OK) {
            (void)access(8, *font, number, a);
            int appended = number;
            if (access(5, *font, appended, a) == CHUNK_OK)
                (void)access(6, *font, appended, a);
            if (model != nullptr) {
                uint32_t key = static_cast<uint32_t>(last_read);
                if (chunk_char_transfer(1, *font, *model, key) == CHUNK_OK)
                    (void)chunk_char_transfer(3, *font, *model, key);
            }
        }
        kept_font before = kept_of(*font);
        before.finf_bytes = finf_at_open;
        mode = 3;
        rws_chunk_file(mode, font, path.c_str(), memory, status);
        if (status == CHUNK_OK) {
            mode = 6;
            rws_chunk_file(mode, font, path.c_str(), memory, status);
            expect_kept(before, path, memory);
            return;
        }
    }
    mode = 6;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string directory = scratch_directory();
    const std::string path = directory + "/font.ii";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (written) {
        const uint32_t memory = (size & 1) != 0 ? handle_memory : 0;
        visit(path, CHUNK_MODE_READ_ONLY, memory);
        visit(path, CHUNK_MODE_WRITE, memory);
    }
    unlink(path.c_str());
    return 0;
}
