// The chunked font file's container: byte order, header and chunk table, opening, creating, closing,
// the memory area and the dispatcher the font handles call.
#include "glyphlib/chunkfile/chunk_font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>

#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_flush.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/chunkfile/internal/chunk_internal.h"
#include "glyphlib/file_write_back.h"
#include "glyphlib/chunkfile/chunk_record_model.h"

namespace {

constexpr std::array<const char *, CHUNK_COUNT> chunk_tags = {"", "FDBL", "FOHD", "SCAL", "FINF",
                                                              "FORT", "FOGL", "TVDR", "TVDT"};
constexpr uint32_t fdbl_min_length = 8;
constexpr uint32_t fohd_min_length = 132;
// Paths are handed on as 8-bit strings; the original layer kept them in 255-byte buffers.
constexpr size_t max_path_length = 255;
// A data chunk larger than this is worked on in the file, whatever memory the caller allows.
constexpr uint64_t max_memory_area = uint64_t{256} << 20;

// The layout of a created font: header, FDBL, FOHD, SCAL, FINF, FORT, FOGL, TVDR, TVDT.
struct new_chunk {
    uint32_t offset;
    uint32_t length;
};
constexpr std::array<new_chunk, CHUNK_COUNT> new_layout = {{{0, CHUNK_HEADER_SIZE},
                                                            {112, 8},
                                                            {120, 132},
                                                            {252, 16},
                                                            {268, 0},
                                                            {268, 0},
                                                            {268, 16},
                                                            {284, 12},
                                                            {296, 0}}};
constexpr uint16_t new_format_version = 259;
constexpr uint16_t new_key_width = 4;
constexpr uint16_t new_fdbl_reserved = 2;
constexpr uint16_t new_record_header_length = 28;
constexpr size_t scal_default_at[] = {4, 6};
constexpr uint16_t scal_default = 15000;

// Opening for writing finds a font that another writer holds this many times in a row replaced
// under its name before it gives up; each time the other writer had just saved it.
constexpr int lock_attempts = 3;

std::string directory_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool same_file(std::FILE *file, const std::string &path)
{
    struct stat opened {};
    struct stat named {};
    return file != nullptr && fstat(fileno(file), &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The stream of an existing font at its resolved path. A font opened for writing must be replaceable,
// since its saves put a new file in its place, and holds the writers' lock until it is closed.
[[nodiscard]] int open_stream(int mode, const char *path, std::string &real_path, std::FILE *&file)
{
    file = nullptr;
    for (int attempt = 0; attempt < lock_attempts; ++attempt) {
        real_path = glyphlib::real_path_of(path);
        if (real_path.empty())
            return CHUNK_OPEN_FAILED;
        if (mode == CHUNK_MODE_WRITE && !glyphlib::replaceable(real_path))
            return CHUNK_OPEN_FAILED;
        file = std::fopen(real_path.c_str(), mode == CHUNK_MODE_WRITE ? "r+b" : "rb");
        if (file == nullptr)
            return CHUNK_OPEN_FAILED;
        if (mode != CHUNK_MODE_WRITE)
            return CHUNK_OK;
        const glyphlib::writer_lock lock = glyphlib::lock_for_writing(file, real_path);
        if (lock == glyphlib::writer_lock::held) {
            // What killed writers left beside the font goes now, not only at its next save.
            glyphlib::remove_stale_temporaries(directory_of(real_path));
            return CHUNK_OK;
        }
        std::fclose(file);
        file = nullptr;
        if (lock == glyphlib::writer_lock::busy)
            return CHUNK_LOCKED;
    }
    return CHUNK_LOCKED;
}

[[nodiscard]] int check_path(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return CHUNK_EMPTY_PATH;
    if (strnlen(path, max_path_length + 1) > max_path_length)
        return CHUNK_OPEN_FAILED;
    return CHUNK_OK;
}

[[nodiscard]] int fopen_font(chunk_font &font, int mode, const char *path)
{
    if (const int st = check_path(path); st != CHUNK_OK)
        return st;
    if (mode != CHUNK_MODE_WRITE && mode != CHUNK_MODE_READ_ONLY)
        return CHUNK_OPEN_FAILED;
    std::string real_path;
    std::FILE *file = nullptr;
    if (const int st = open_stream(mode, path, real_path, file); st != CHUNK_OK)
        return st;
    font.file.reset(file);
    font.path = real_path;
    font.memory = 0;
    font.mode = mode;
    uint8_t mark[2] = {};
    if (const int st = chunk_detail::read_at(file, 2, mark, 2); st != CHUNK_OK)
        return st;
    const uint16_t value = static_cast<uint16_t>(mark[0] | (mark[1] << 8));
    font.io = chunk_accessors_for(value != CHUNK_ORDER_MARK);
    return CHUNK_OK;
}

[[nodiscard]] int load_header(chunk_font &font)
{
    using namespace chunk_detail;
    uint64_t size = 0;
    if (const int st = file_size(font.file.get(), size); st != CHUNK_OK)
        return st;
    std::vector<uint8_t> word(4);
    if (const int st = read_at(font.file.get(), CHUNK_AT_TABLE_LENGTH, word.data(), 4); st != CHUNK_OK)
        return st;
    uint32_t table_length = 0;
    if (!load32(font, word, 0, table_length))
        return CHUNK_SHORT_READ;
    if (uint64_t{16} + table_length > size)
        return CHUNK_BAD_TABLE;
    std::vector<uint8_t> header(size_t{16} + table_length);
    if (const int st = read_at(font.file.get(), 0, header.data(), header.size()); st != CHUNK_OK)
        return st;
    if (const int st = chunk_header_read(font, header); st != CHUNK_OK)
        return st;
    // A font cut short is read as far as it goes: the records the file still holds read, the others
    // give 18. Opened for writing, it is refused, so that no save thins it out.
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (font.mode == CHUNK_MODE_READ_ONLY && data.offset <= size && uint64_t{data.offset} + data.length > size)
        data.length = static_cast<uint32_t>(size - data.offset);
    // Every chunk must lie inside the file before anything is allocated for it.
    for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k)
        if (uint64_t{font.chunks[k].offset} + font.chunks[k].length > size)
            return CHUNK_BAD_TABLE;
    if (const int st = chunk_check_overlaps(font, header.size()); st != CHUNK_OK)
        return st;
    uint8_t first[12];
    std::memcpy(first, header.data(), sizeof first);
    chunk_header_build(font, first);
    uint32_t data_end = 0;
    if (!load32(font, font.chunks[CHUNK_HEADER].image, CHUNK_AT_DATA_END, data_end))
        return CHUNK_BAD_TABLE;
    font.data_end = data_end;
    return CHUNK_OK;
}

// Images of FDBL to TVDR (the directory with room to grow); read from the file when asked.
[[nodiscard]] int load_images(chunk_font &font, bool read)
{
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k) {
        chunk_desc &c = font.chunks[k];
        if (c.length == 0)
            continue;
        const size_t room = size_t{c.length} + (k == CHUNK_TVDR ? chunk_detail::directory_growth : 0);
        c.image.assign(room, 0);
        if (read) {
            if (const int st = chunk_detail::read_at(font.file.get(), c.offset, c.image.data(), c.length);
                st != CHUNK_OK)
                return st;
        }
    }
    return CHUNK_OK;
}

// The memory area when the caller allows it and the data fits; otherwise the font works on the file.
// The area holds the data it has and grows up to its capacity as records are stored.
bool make_memory_area(chunk_font &font, uint32_t memory_size, uint32_t length)
{
    if (memory_size == 0 || memory_size > max_memory_area || length > memory_size)
        return false;
    try {
        font.chunks[CHUNK_TVDT].image.assign(length, 0);
    } catch (const std::bad_alloc &) {
        std::vector<uint8_t>().swap(font.chunks[CHUNK_TVDT].image);
        return false;
    }
    font.area_capacity = memory_size;
    return true;
}

[[nodiscard]] int open_font(chunk_font &font, int mode, uint32_t memory_size, const char *path)
{
    font.char_count = -1;
    if (int st = fopen_font(font, mode, path); st != CHUNK_OK)
        return st;
    if (int st = load_header(font); st != CHUNK_OK)
        return st;
    if (int st = load_images(font, true); st != CHUNK_OK)
        return st;
    if (int st = chunk_load_fdbl(font); st != CHUNK_OK)
        return st;
    if (int st = chunk_load_font_values(font); st != CHUNK_OK)
        return st;
    // Records reaching past the data are read as not there (18) when read-only; a save would drop them.
    if (mode == CHUNK_MODE_WRITE) {
        if (int st = chunk_dir_check(font); st != CHUNK_OK)
            return st;
    }
    font.shared_records = chunk_dir_records_overlap(font);
    // Pair counts are 16-bit; a file that holds more is refused before the tidy-up may rewrite it.
    for (size_t k : {CHUNK_FORT, CHUNK_FOGL})
        if (font.chunks[k].length / 4 > PAIR_TABLE_MAX)
            return CHUNK_BAD_TABLE;
    if (mode == CHUNK_MODE_WRITE) {
        chunk_detail::stamp_date(font, chunk_detail::fohd_change_date);
        if (chunk_file_rewrite(font) != CHUNK_OK)
            return CHUNK_TIDY_FAILED;
        std::fflush(font.file.get());
    }
    if (font.chunks[CHUNK_FINF].length > 4) {
        if (int st = chunk_finf_parse(font); st != CHUNK_OK)
            return st;
    } else {
        font.chunks[CHUNK_FINF].length = 0;
    }
    if (int st = chunk_pairs_load(font); st != CHUNK_OK)
        return st;
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (make_memory_area(font, memory_size, data.length)) {
        if (int st = chunk_detail::read_at(font.file.get(), data.offset, data.image.data(), data.length);
            st != CHUNK_OK) {
            std::vector<uint8_t>().swap(data.image);
            font.area_capacity = 0;
            return st;
        }
        font.memory = 1;
    }
    return CHUNK_OK;
}

[[nodiscard]] int create_font(chunk_font &font, const char *path, uint32_t memory_size)
{
    using namespace chunk_detail;
    if (const int st = check_path(path); st != CHUNK_OK)
        return st;
    // A create never takes over a file that is there, whatever it holds.
    struct stat there {};
    if (lstat(path, &there) == 0 || errno != ENOENT)
        return CHUNK_OPEN_FAILED;
    font.mode = CHUNK_MODE_CREATED;
    font.memory = 0;
    font.io = chunk_accessors_for(false);
    font.char_count = 0;
    for (size_t k = 0; k < CHUNK_COUNT; ++k) {
        font.chunks[k].offset = new_layout[k].offset;
        font.chunks[k].length = new_layout[k].length;
    }
    font.data_end = new_layout[CHUNK_TVDT].offset;
    uint8_t first[12] = {'I', 'I'};
    {
        std::vector<uint8_t> head(12, 0);
        head[0] = 'I';
        head[1] = 'I';
        if (!store16(font, head, 2, CHUNK_ORDER_MARK) || !store32(font, head, 4, 0) ||
            !store32(font, head, CHUNK_AT_DATA_END, font.data_end))
            return CHUNK_NO_MEMORY;
        std::memcpy(first, head.data(), sizeof first);
    }
    chunk_header_build(font, first);
    if (int st = load_images(font, false); st != CHUNK_OK)
        return st;
    if (make_memory_area(font, memory_size, 0))
        font.memory = 1;

    std::vector<uint8_t> &fohd = font.chunks[CHUNK_FOHD].image;
    std::fill(fohd.begin(), fohd.begin() + 80, static_cast<uint8_t>(' '));
    stamp_date(font, fohd_creation_date);
    for (size_t at : scal_default_at)
        if (!store16(font, font.chunks[CHUNK_SCAL].image, at, scal_default))
            return CHUNK_NO_MEMORY;
    fogl_fixed_lines(font);
    font.format_version = new_format_version;
    font.key_width = new_key_width;
    font.fdbl_reserved = new_fdbl_reserved;
    font.record_header_length = new_record_header_length;
    chunk_store_fdbl(font);

    // The new font appears at its path complete, or not at all: a killed create leaves no empty file
    // that every later open would refuse.
    if (int st = chunk_create_file(font, path); st != CHUNK_OK)
        return st;
    font.created = true;
    // The 12 bytes on file stay a reserved, empty directory entry.
    font.chunks[CHUNK_TVDR].length = 0;
    return CHUNK_OK;
}

bool put_ordered16(byte_cursor &image, size_t &position, uint16_t value, bool big)
{
    const bool ok = big ? image.put_u16be(position, value) : image.put_u16le(position, value);
    if (ok)
        position += 2;
    return ok;
}
bool put_ordered32(byte_cursor &image, size_t &position, uint32_t value, bool big)
{
    const bool ok = big ? image.put_u32be(position, value) : image.put_u32le(position, value);
    if (ok)
        position += 4;
    return ok;
}
bool get_ordered16(const byte_cursor &image, size_t &position, uint16_t &value, bool big)
{
    const bool ok = big ? image.get_u16be(position, value) : image.get_u16le(position, value);
    if (ok)
        position += 2;
    return ok;
}
bool get_ordered32(const byte_cursor &image, size_t &position, uint32_t &value, bool big)
{
    const bool ok = big ? image.get_u32be(position, value) : image.get_u32le(position, value);
    if (ok)
        position += 4;
    return ok;
}

} // namespace

bool put_u16_le(byte_cursor &image, size_t &position, uint16_t value)
{
    return put_ordered16(image, position, value, false);
}
bool put_u32_le(byte_cursor &image, size_t &position, uint32_t value)
{
    return put_ordered32(image, position, value, false);
}
bool get_u16_le(const byte_cursor &image, size_t &position, uint16_t &value)
{
    return get_ordered16(image, position, value, false);
}
bool get_u32_le(const byte_cursor &image, size_t &position, uint32_t &value)
{
    return get_ordered32(image, position, value, false);
}
bool put_u16_be(byte_cursor &image, size_t &position, uint16_t value)
{
    return put_ordered16(image, position, value, true);
}
bool put_u32_be(byte_cursor &image, size_t &position, uint32_t value)
{
    return put_ordered32(image, position, value, true);
}
bool get_u16_be(const byte_cursor &image, size_t &position, uint16_t &value)
{
    return get_ordered16(image, position, value, true);
}
bool get_u32_be(const byte_cursor &image, size_t &position, uint32_t &value)
{
    return get_ordered32(image, position, value, true);
}

chunk_accessors chunk_accessors_for(bool big_endian)
{
    chunk_accessors io;
    if (big_endian) {
        io.put16 = put_u16_be;
        io.put32 = put_u32_be;
        io.get16 = get_u16_be;
        io.get32 = get_u32_be;
    }
    return io;
}

chunk_font::chunk_font() = default;
chunk_font::~chunk_font() = default;

int chunk_read(uint8_t *bytes, size_t count, std::FILE *file)
{
    // Single transfers stay below 2^31 bytes, as the platform's stream functions count in int.
    constexpr size_t piece = 2147483647;
    if (file == nullptr)
        return CHUNK_SHORT_READ;
    while (count > 0) {
        const size_t n = std::min(count, piece);
        if (std::fread(bytes, 1, n, file) != n)
            return CHUNK_SHORT_READ;
        bytes += n;
        count -= n;
    }
    return CHUNK_OK;
}

int chunk_write(const uint8_t *bytes, size_t count, std::FILE *file)
{
    constexpr size_t piece = 2147483647;
    if (file == nullptr)
        return CHUNK_SHORT_WRITE;
    while (count > 0) {
        const size_t n = std::min(count, piece);
        if (std::fwrite(bytes, 1, n, file) != n)
            return CHUNK_SHORT_WRITE;
        bytes += n;
        count -= n;
    }
    return CHUNK_OK;
}

int chunk_header_read(chunk_font &font, const std::vector<uint8_t> &header)
{
    using namespace chunk_detail;
    for (chunk_desc &c : font.chunks) {
        c.offset = 0;
        c.length = 0;
    }
    font.chunks[CHUNK_HEADER].length = CHUNK_HEADER_SIZE;
    uint32_t table_length = 0;
    if (!load32(font, header, CHUNK_AT_TABLE_LENGTH, table_length))
        return CHUNK_BAD_TABLE;
    const uint64_t header_length = uint64_t{16} + table_length;
    const uint64_t end = std::min<uint64_t>(header_length, header.size());
    for (uint64_t at = 16; at + CHUNK_ENTRY_SIZE <= end; at += CHUNK_ENTRY_SIZE) {
        for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k) {
            if (std::memcmp(header.data() + at, chunk_tags[k], 4) != 0)
                continue;
            uint32_t offset = 0;
            uint32_t length = 0;
            if (!load32(font, header, at + 4, offset) || !load32(font, header, at + 8, length))
                return CHUNK_BAD_TABLE;
            font.chunks[k].offset = offset;
            font.chunks[k].length = length;
        }
    }
    for (size_t k : {CHUNK_FDBL, CHUNK_FOHD, CHUNK_TVDR, CHUNK_TVDT})
        if (font.chunks[k].offset < header_length)
            return CHUNK_BAD_TABLE;
    if (font.chunks[CHUNK_FDBL].length < fdbl_min_length || font.chunks[CHUNK_FOHD].length < fohd_min_length)
        return CHUNK_BAD_TABLE;
    return CHUNK_OK;
}

void chunk_header_build(chunk_font &font, const uint8_t (&first)[12])
{
    using namespace chunk_detail;
    std::vector<uint8_t> &image = font.chunks[CHUNK_HEADER].image;
    image.assign(CHUNK_HEADER_SIZE, 0);
    std::memcpy(image.data(), first, sizeof first);
    font.chunks[CHUNK_HEADER].offset = 0;
    font.chunks[CHUNK_HEADER].length = CHUNK_HEADER_SIZE;
    enter_header(font, CHUNK_AT_TABLE_LENGTH, CHUNK_TABLE_SIZE);
    for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k) {
        const size_t at = chunk_offset_word(k);
        std::memcpy(image.data() + at - 4, chunk_tags[k], 4);
        enter_header(font, at, font.chunks[k].offset);
        enter_header(font, at + 4, font.chunks[k].length);
    }
}

int chunk_file_open(chunk_font &font, int mode, uint32_t memory_size, const char *path)
{
    try {
        return open_font(font, mode, memory_size, path);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

int chunk_file_create(chunk_font &font, const char *path, uint32_t memory_size)
{
    try {
        return create_font(font, path, memory_size);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

void chunk_file_close(chunk_font &font)
{
    // Only an empty file this record created goes away; an existing font is never removed by a close.
    const bool remove = font.created && font.char_count == 0 && same_file(font.file.get(), font.path);
    font.working.reset();
    font.file.reset();
    if (remove)
        std::remove(font.path.c_str());
    for (chunk_desc &c : font.chunks)
        std::vector<uint8_t>().swap(c.image);
    font.read_parts = record_parts();
    font.write_parts = record_parts();
    font.model.reset();
    font.pairs = chunk_pair_tables();
    font.finf.clear();
    font.memory = 0;
    font.area_capacity = 0;
}

void chunk_file_delete(chunk_font &font)
{
    const bool remove =
        (font.mode == CHUNK_MODE_WRITE || font.mode == CHUNK_MODE_CREATED) && same_file(font.file.get(), font.path);
    font.created = false;
    chunk_file_close(font);
    if (remove)
        std::remove(font.path.c_str());
}

int chunk_leave_memory(chunk_font &font)
{
    if (font.memory == 0)
        return CHUNK_NOT_IN_MEMORY;
    // The data go to a working copy, not into the font: the font changes only at a flush.
    if (const int st = chunk_start_working_copy(font); st != CHUNK_OK)
        return st;
    for (auto &p : font.read_parts.part)
        p.clear();
    std::vector<uint8_t>().swap(font.chunks[CHUNK_TVDT].image);
    font.area_capacity = 0;
    font.memory = 0;
    return CHUNK_OK;
}

int rws_chunk_file(int &mode, std::unique_ptr<chunk_font> &font, const char *path, uint32_t &memory_size,
                   int &status)
{
    try {
        switch (mode) {
        case 1:
        case 2:
        case 4: {
            std::unique_ptr<chunk_font> fresh;
            try {
                fresh = std::make_unique<chunk_font>();
            } catch (const std::bad_alloc &) {
                status = CHUNK_NO_MEMORY;
                return status;
            }
            const int st = mode == 2 ? chunk_file_create(*fresh, path, memory_size)
                                     : chunk_file_open(*fresh, mode, memory_size, path);
            if (st != CHUNK_OK) {
                chunk_file_close(*fresh);
                font.reset();
            } else {
                font = std::move(fresh);
            }
            status = st;
            break;
        }
        case 3:
            if (font != nullptr && font->char_count > 0) {
                status = chunk_file_flush(*font);
            } else if (font != nullptr) {
                // Deleting every character leaves an empty font, never the characters of the last
                // flush; the status still says that the font holds none.
                const int st = font->unsaved ? chunk_file_flush(*font) : CHUNK_OK;
                status = st == CHUNK_OK ? CHUNK_NO_DATA : st;
            }
            break;
        case 6:
        case 7: {
            // A font worked on in the file has every change since its last flush put in place by its
            // close, as its saves and deletes once wrote them at once; a font held in memory keeps them
            // only through a flush. A created font that never held a character goes instead.
            int st = CHUNK_OK;
            if (font != nullptr) {
                if (mode == 6 && font->memory == 0 && font->unsaved && font->mode != CHUNK_MODE_READ_ONLY &&
                    !(font->created && font->char_count <= 0))
                    st = chunk_file_flush(*font);
                if (mode == 6)
                    chunk_file_close(*font);
                else
                    chunk_file_delete(*font);
                font.reset();
            }
            status = st;
            break;
        }
        default:
            break;
        }
    } catch (const std::bad_alloc &) {
        status = CHUNK_NO_MEMORY;
    }
    return status;
}

namespace chunk_detail {

bool load16(const chunk_font &font, const std::vector<uint8_t> &image, size_t at, uint16_t &value)
{
    const byte_cursor c(image.data(), image.size());
    return font.io.get16(c, at, value);
}

bool load32(const chunk_font &font, const std::vector<uint8_t> &image, size_t at, uint32_t &value)
{
    const byte_cursor c(image.data(), image.size());
    return font.io.get32(c, at, value);
}

bool store16(const chunk_font &font, std::vector<uint8_t> &image, size_t at, uint16_t value)
{
    byte_cursor c(image.data(), image.size());
    return font.io.put16(c, at, value);
}

bool store32(const chunk_font &font, std::vector<uint8_t> &image, size_t at, uint32_t value)
{
    byte_cursor c(image.data(), image.size());
    return font.io.put32(c, at, value);
}

int32_t clamp32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {
// stdio hands buffered bytes to the system only when the stream moves on, so a failed write shows up
// as a failed seek; the stream's error flag tells the two apart.
[[nodiscard]] int seek_failure(std::FILE *file)
{
    return std::ferror(file) != 0 ? CHUNK_SHORT_WRITE : CHUNK_SEEK_FAILED;
}

[[nodiscard]] int seek_to(std::FILE *file, uint64_t offset)
{
    if (file == nullptr || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return CHUNK_SEEK_FAILED;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 ? CHUNK_OK : seek_failure(file);
}

// A copy buffer of at most the size asked, halved while it cannot be had (17 below the minimum). Its
// bytes are overwritten by every read, so they are left uninitialised.
[[nodiscard]] int copy_buffer(uint64_t count, std::unique_ptr<uint8_t[]> &buffer, size_t &size)
{
    size = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(count, 1), copy_buffer_max));
    for (;;) {
        buffer.reset(new (std::nothrow) uint8_t[size]);
        if (buffer != nullptr)
            return CHUNK_OK;
        if (size < copy_buffer_min)
            return CHUNK_NO_MEMORY;
        size /= 2;
    }
}

// A range the source file does not hold fails before any buffer is taken for it.
[[nodiscard]] int check_source(std::FILE *file, uint64_t from, uint64_t count)
{
    uint64_t size = 0;
    if (const int st = file_size(file, size); st != CHUNK_OK)
        return st;
    return from > size || count > size - from ? CHUNK_SHORT_READ : CHUNK_OK;
}
} // namespace

int read_at(std::FILE *file, uint64_t offset, uint8_t *bytes, size_t count)
{
    if (const int st = seek_to(file, offset); st != CHUNK_OK)
        return st;
    return chunk_read(bytes, count, file);
}

int write_at(std::FILE *file, uint64_t offset, const uint8_t *bytes, size_t count)
{
    if (const int st = seek_to(file, offset); st != CHUNK_OK)
        return st;
    return chunk_write(bytes, count, file);
}

int file_size(std::FILE *file, uint64_t &size)
{
    if (file == nullptr)
        return CHUNK_SEEK_FAILED;
    if (fseeko(file, 0, SEEK_END) != 0)
        return seek_failure(file);
    const off_t end = ftello(file);
    if (end < 0)
        return CHUNK_SEEK_FAILED;
    size = static_cast<uint64_t>(end);
    return CHUNK_OK;
}

int copy_within(std::FILE *file, uint64_t from, uint64_t to, uint64_t count)
{
    if (count == 0 || from == to)
        return CHUNK_OK;
    if (const int st = check_source(file, from, count); st != CHUNK_OK)
        return st;
    std::unique_ptr<uint8_t[]> buffer;
    size_t size = 0;
    if (const int st = copy_buffer(count, buffer, size); st != CHUNK_OK)
        return st;
    // Moving up through an overlap copies from the end, so no source byte is overwritten first.
    const bool backwards = to > from && to < from + count;
    uint64_t done = 0;
    while (done < count) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, count - done));
        const uint64_t at = backwards ? count - done - n : done;
        if (const int st = read_at(file, from + at, buffer.get(), n); st != CHUNK_OK)
            return st;
        if (const int st = write_at(file, to + at, buffer.get(), n); st != CHUNK_OK)
            return st;
        done += n;
    }
    return CHUNK_OK;
}

int copy_between(std::FILE *source, uint64_t from, std::FILE *target, uint64_t to, uint64_t count)
{
    if (count == 0)
        return CHUNK_OK;
    if (const int st = check_source(source, from, count); st != CHUNK_OK)
        return st;
    std::unique_ptr<uint8_t[]> buffer;
    size_t size = 0;
    if (const int st = copy_buffer(count, buffer, size); st != CHUNK_OK)
        return st;
    for (uint64_t done = 0; done < count;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, count - done));
        if (const int st = read_at(source, from + done, buffer.get(), n); st != CHUNK_OK)
            return st;
        if (const int st = write_at(target, to + done, buffer.get(), n); st != CHUNK_OK)
            return st;
        done += n;
    }
    return CHUNK_OK;
}

void enter_header(chunk_font &font, size_t at, uint32_t value)
{
    std::vector<uint8_t> &image = font.chunks[CHUNK_HEADER].image;
    if (image.size() < CHUNK_HEADER_SIZE)
        image.resize(CHUNK_HEADER_SIZE, 0);
    (void)store32(font, image, at, value); // every place entered lies inside the 112 bytes
}

int write_header(chunk_font &font, std::FILE *file)
{
    std::vector<uint8_t> &image = font.chunks[CHUNK_HEADER].image;
    if (image.size() < CHUNK_HEADER_SIZE)
        image.resize(CHUNK_HEADER_SIZE, 0);
    return write_at(file, 0, image.data(), CHUNK_HEADER_SIZE);
}

void stamp_date(chunk_font &font, size_t at)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return;
    std::vector<uint8_t> &fohd = font.chunks[CHUNK_FOHD].image;
    (void)store16(font, fohd, at, wrap16(local.tm_mday));
    (void)store16(font, fohd, at + 2, wrap16(local.tm_mon + 1));
    (void)store16(font, fohd, at + 4, wrap16(local.tm_year));
}

} // namespace chunk_detail
