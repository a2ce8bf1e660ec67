// Fuzz target: arbitrary bytes opened as a chunked font, first read-only, then for writing (tidy-up,
// bounding-box re-checks, a stored and compared character, a flush); every character is read into
// buffer arrays and into the record model. Odd-sized inputs run with the memory area, even ones on
// the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "glyphlib/chunk_char_access.h"
#include "glyphlib/chunk_directory.h"
#include "glyphlib/chunk_font_file.h"
#include "glyphlib/chunk_record_model.h"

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

void visit(const std::string &path, int open_mode, uint32_t memory)
{
    static arrays a;
    std::unique_ptr<chunk_font> font;
    int mode = open_mode;
    int status = 0;
    rws_chunk_file(mode, font, path.c_str(), memory, status);
    if (status != CHUNK_OK || font == nullptr)
        return;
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
        mode = 3;
        rws_chunk_file(mode, font, path.c_str(), memory, status);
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
