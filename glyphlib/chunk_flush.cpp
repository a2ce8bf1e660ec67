// Flush and relayout of a chunked font. A font on the file gets its metadata rewritten in place only
// while nothing moves; a font held in memory, and any save that moves records or chunks, is written
// whole into a temporary file that takes the original's place only once it is complete and on disk.
#include "glyphlib/chunk_flush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "glyphlib/chunk_directory.h"
#include "glyphlib/chunk_header.h"
#include "glyphlib/internal/chunk_internal.h"
#include "glyphlib/file_write_back.h"

namespace {

using namespace chunk_detail;

constexpr uint64_t max_u32 = std::numeric_limits<uint32_t>::max();
// Chunks starting below this offset lie inside any header and take no part in the order checks.
constexpr uint32_t lowest_chunk_offset = 27;
// Fonts this small are rewritten through the temporary file rather than relaid out in place.
constexpr int32_t in_place_min_chars = 5;
constexpr uint32_t in_place_min_data_end = 10000;

// What a failed rewrite must put back: the descriptors' places and the header image.
struct layout_snapshot {
    std::array<uint32_t, CHUNK_COUNT> offset{};
    std::array<uint32_t, CHUNK_COUNT> length{};
    std::vector<uint8_t> header;
    uint32_t data_end = 0;
};

layout_snapshot take_snapshot(const chunk_font &font)
{
    layout_snapshot s;
    for (size_t k = 0; k < CHUNK_COUNT; ++k) {
        s.offset[k] = font.chunks[k].offset;
        s.length[k] = font.chunks[k].length;
    }
    s.header = font.chunks[CHUNK_HEADER].image;
    s.data_end = font.data_end;
    return s;
}

void restore(chunk_font &font, const layout_snapshot &s)
{
    for (size_t k = 0; k < CHUNK_COUNT; ++k) {
        font.chunks[k].offset = s.offset[k];
        font.chunks[k].length = s.length[k];
    }
    font.chunks[CHUNK_HEADER].image = s.header;
    font.data_end = s.data_end;
}

uint64_t chunk_end(const chunk_desc &c)
{
    return uint64_t{c.offset} + c.length;
}

// The chunk in front of an offset: the largest offset at least 27 and below it; on equal offsets the
// one that ends last, so an overlap is never hidden behind an empty chunk. CHUNK_COUNT for none.
size_t chunk_in_front(const chunk_font &font, uint64_t offset)
{
    size_t best = CHUNK_COUNT;
    for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k) {
        const chunk_desc &c = font.chunks[k];
        if (c.offset < lowest_chunk_offset || c.offset >= offset)
            continue;
        if (best == CHUNK_COUNT || c.offset > font.chunks[best].offset ||
            (c.offset == font.chunks[best].offset && chunk_end(c) > chunk_end(font.chunks[best])))
            best = k;
    }
    return best;
}

void shift_records_down(chunk_font &font, uint32_t amount)
{
    if (amount == 0)
        return;
    std::vector<uint8_t> &dir = font.chunks[CHUNK_TVDR].image;
    const size_t w = font.key_width;
    const size_t size = w + 8;
    const int32_t count = std::max(font.char_count, 0);
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = size * static_cast<size_t>(i) + w;
        uint32_t offset = 0;
        if (load32(font, dir, at, offset))
            (void)store32(font, dir, at, offset >= amount ? offset - amount : 0);
    }
}

[[nodiscard]] int fsync_file(std::FILE *file)
{
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0)
        return CHUNK_SHORT_WRITE;
    return CHUNK_OK;
}

// Header, metadata and data into the temporary file, the data the given room behind the directory,
// from the memory area or copied from the old file.
[[nodiscard]] int write_temp(chunk_font &font, std::FILE *temp, uint32_t room)
{
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    const uint64_t old_offset = data.offset;
    if (const int st = write_header(font, temp); st != CHUNK_OK)
        return st;
    if (const int st = chunk_write_images(font, temp); st != CHUNK_OK)
        return st;
    const chunk_desc &dir = font.chunks[CHUNK_TVDR];
    const uint64_t new_offset = uint64_t{dir.offset} + dir.length + room;
    if (new_offset + data.length > max_u32)
        return CHUNK_SHORT_WRITE;
    enter_header(font, chunk_offset_word(CHUNK_TVDT), static_cast<uint32_t>(new_offset));
    enter_header(font, chunk_offset_word(CHUNK_TVDT) + 4, data.length);
    enter_header(font, CHUNK_AT_DATA_END, static_cast<uint32_t>(new_offset + data.length));
    if (font.memory != 0) {
        if (data.length > data.image.size())
            return CHUNK_SHORT_WRITE;
        if (const int st = write_at(temp, new_offset, data.image.data(), data.length); st != CHUNK_OK)
            return st;
    } else if (const int st = copy_between(font.file.get(), old_offset, temp, new_offset, data.length);
               st != CHUNK_OK) {
        return st;
    }
    if (const int st = write_header(font, temp); st != CHUNK_OK)
        return st;
    data.offset = static_cast<uint32_t>(new_offset);
    font.data_end = static_cast<uint32_t>(new_offset + data.length);
    return fsync_file(temp);
}

// The whole font into a temporary file beside it, which then takes its place by a rename; on any
// failure the temporary file goes, the original stays untouched and the record keeps its old layout.
[[nodiscard]] int rewrite_through_temp(chunk_font &font, uint32_t room = 0)
{
    const layout_snapshot before = take_snapshot(font);
    glyphlib::file_replacement temp;
    int st = temp.begin(font.path, font.file.get()) ? write_temp(font, temp.file(), room) : CHUNK_OPEN_FAILED;
    if (st == CHUNK_OK) {
        const glyphlib::file_replacement::result done = temp.commit();
        st = done == glyphlib::file_replacement::result::done          ? CHUNK_OK
             : done == glyphlib::file_replacement::result::not_renamed ? CHUNK_NOT_RENAMED
                                                                       : CHUNK_SHORT_WRITE;
    }
    if (st != CHUNK_OK) {
        restore(font, before);
        return st;
    }
    font.file.reset(temp.release());
    return CHUNK_OK;
}

// The FINF, FORT and FOGL images after a write; their lengths stay in the descriptors.
void drop_table_images(chunk_font &font)
{
    for (size_t k : {CHUNK_FINF, CHUNK_FORT, CHUNK_FOGL})
        std::vector<uint8_t>().swap(font.chunks[k].image);
}

// Where the header last written puts chunk k.
struct placed {
    uint32_t offset = 0;
    uint32_t length = 0;
};

placed placed_on_file(const chunk_font &font, size_t k)
{
    placed p;
    const std::vector<uint8_t> &header = font.chunks[CHUNK_HEADER].image;
    if (!load32(font, header, chunk_offset_word(k), p.offset) ||
        !load32(font, header, chunk_offset_word(k) + 4, p.length))
        return placed{};
    return p;
}

// What writing a chunk's image at an offset does to the font on file: nothing (the bytes are there
// already), a write no reader sees (the place lies beyond the end of the file, so the font on file
// does not open anyway), or a write over bytes the font on file reads.
enum class write_effect { none, unseen, seen };

write_effect effect_of_write(chunk_font &font, const chunk_desc &c, uint32_t offset)
{
    if (c.length == 0)
        return write_effect::none;
    std::vector<uint8_t> on_file(c.length);
    const int st = read_at(font.file.get(), offset, on_file.data(), on_file.size());
    if (st == CHUNK_SHORT_READ)
        return write_effect::unseen;
    if (st != CHUNK_OK)
        return write_effect::seen;
    return std::equal(on_file.begin(), on_file.end(), c.image.begin()) ? write_effect::none : write_effect::seen;
}

// The metadata written where they are, when no chunk changes place and no record moves: chunks the
// font on file never reads first, then the one chunk it reads whose bytes change, then the header.
// Each write thus leaves a font that opens with the old or the new content. Gives CHUNK_COUNT in
// redo when the flush must go through the temporary file instead.
[[nodiscard]] int flush_in_place(chunk_font &font, bool &rewrite)
{
    rewrite = true;
    std::array<uint32_t, CHUNK_COUNT> offset{};
    uint64_t at = CHUNK_HEADER_SIZE;
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k) {
        const placed was = placed_on_file(font, k);
        const uint32_t length = font.chunks[k].length;
        // An empty chunk has no bytes; only its offset word changes.
        if (length != was.length || (length != 0 && at != was.offset) || at + length > max_u32)
            return CHUNK_OK;
        offset[k] = static_cast<uint32_t>(at);
        at += length;
    }
    const chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (font.char_count > 0 && uint64_t{data.offset} + chunk_dir_lowest(font).offset < at)
        return CHUNK_OK;
    std::vector<size_t> unseen;
    std::vector<size_t> seen;
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k) {
        chunk_desc &c = font.chunks[k];
        if (c.image.size() < c.length)
            c.image.resize(c.length, 0);
        switch (effect_of_write(font, c, offset[k])) {
        case write_effect::none:
            break;
        case write_effect::unseen:
            unseen.push_back(k);
            break;
        case write_effect::seen:
            seen.push_back(k);
            break;
        }
    }
    if (seen.size() > 1)
        return CHUNK_OK;
    rewrite = false;
    if (font.char_count <= 0) {
        if (const int st = chunk_make_room(font); st != CHUNK_OK)
            return st;
    } else {
        // The data chunk keeps its start even when its first bytes belong to no record any more
        // (a deleted character): moving the start would change every directory offset, a write
        // the choice above has not counted, and no order of two writes keeps that font whole.
        font.data_end = data.offset + data.length;
        enter_header(font, CHUNK_AT_DATA_END, font.data_end);
        enter_header(font, chunk_offset_word(CHUNK_TVDT), data.offset);
        enter_header(font, chunk_offset_word(CHUNK_TVDT) + 4, data.length);
    }
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k) {
        font.chunks[k].offset = offset[k];
        enter_header(font, chunk_offset_word(k), offset[k]);
        enter_header(font, chunk_offset_word(k) + 4, font.chunks[k].length);
    }
    unseen.insert(unseen.end(), seen.begin(), seen.end());
    for (size_t k : unseen) {
        const chunk_desc &c = font.chunks[k];
        if (const int st = write_at(font.file.get(), c.offset, c.image.data(), c.length); st != CHUNK_OK)
            return st;
    }
    if (const int st = write_header(font, font.file.get()); st != CHUNK_OK)
        return st;
    return fsync_file(font.file.get());
}

} // namespace

int chunk_file_flush(chunk_font &font)
{
    if (font.mode == CHUNK_MODE_READ_ONLY)
        return CHUNK_READ_ONLY;
    stamp_date(font, fohd_change_date);
    chunk_put_font_values(font);
    int st = chunk_finf_build(font);
    if (st == CHUNK_OK)
        st = chunk_pairs_build(font);
    if (st == CHUNK_OK)
        st = font.memory != 0 ? chunk_flush_memory(font) : chunk_flush_file(font);
    if (font.file != nullptr)
        std::fflush(font.file.get());
    drop_table_images(font);
    return st;
}

int chunk_flush_file(chunk_font &font)
{
    // Moving records or chunks inside the file would leave a mix of two fonts when interrupted.
    bool rewrite = true;
    if (const int st = flush_in_place(font, rewrite); st != CHUNK_OK || !rewrite)
        return st;
    return rewrite_through_temp(font);
}

int chunk_flush_memory(chunk_font &font)
{
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (font.char_count > 0) {
        const dir_slot lowest = chunk_dir_lowest(font);
        if (lowest.offset != 0 && lowest.offset <= data.length && data.length <= data.image.size()) {
            std::copy(data.image.begin() + lowest.offset, data.image.begin() + data.length, data.image.begin());
            data.length -= lowest.offset;
            shift_records_down(font, lowest.offset);
        }
    }
    return rewrite_through_temp(font);
}

int chunk_write_images(chunk_font &font, std::FILE *file)
{
    uint64_t at = CHUNK_HEADER_SIZE;
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k) {
        chunk_desc &c = font.chunks[k];
        if (at + c.length > max_u32)
            return CHUNK_SHORT_WRITE;
        c.offset = static_cast<uint32_t>(at);
        enter_header(font, chunk_offset_word(k), c.offset);
        enter_header(font, chunk_offset_word(k) + 4, c.length);
        if (c.image.size() < c.length)
            c.image.resize(c.length, 0);
        if (const int st = write_at(file, at, c.image.data(), c.length); st != CHUNK_OK)
            return st;
        at += c.length;
    }
    return CHUNK_OK;
}

int chunk_make_room(chunk_font &font)
{
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    uint64_t room = CHUNK_HEADER_SIZE;
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k)
        room += font.chunks[k].length;
    if (room > max_u32)
        return CHUNK_SHORT_WRITE;
    if (font.char_count <= 0) {
        // No record to move: an empty data chunk simply starts behind the metadata.
        if (data.offset < room) {
            data.offset = static_cast<uint32_t>(room);
            data.length = 0;
        }
    } else {
        dir_slot lowest = chunk_dir_lowest(font);
        while (uint64_t{data.offset} + lowest.offset < room) {
            // An empty record cannot make room, and every move must leave the data inside 32 bits.
            if (lowest.length == 0)
                return CHUNK_BAD_RECORD;
            if (uint64_t{data.offset} + data.length + lowest.length > max_u32)
                return CHUNK_SHORT_WRITE;
            if (const int st = chunk_move_record(font, lowest, data.length); st != CHUNK_OK)
                return st;
            data.length += lowest.length;
            lowest = chunk_dir_lowest(font);
        }
        const uint32_t end = data.offset + data.length;
        const uint32_t advance = lowest.offset;
        data.offset += advance;
        data.length = end - data.offset;
        shift_records_down(font, advance);
    }
    font.data_end = data.offset + data.length;
    enter_header(font, CHUNK_AT_DATA_END, font.data_end);
    enter_header(font, chunk_offset_word(CHUNK_TVDT), data.offset);
    enter_header(font, chunk_offset_word(CHUNK_TVDT) + 4, data.length);
    return CHUNK_OK;
}

int chunk_file_rewrite(chunk_font &font)
{
    auto &c = font.chunks;
    // A table shorter than 96 bytes lets chunks start below 112, where the header this layer writes
    // would cover them.
    for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k)
        if (c[k].length != 0 && c[k].offset < CHUNK_HEADER_SIZE)
            return chunk_rewrite_temp(font);
    const chunk_desc &data = c[CHUNK_TVDT];
    const size_t front = chunk_in_front(font, data.offset);
    bool inside_data = false;
    for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k)
        inside_data = inside_data || (c[k].offset > data.offset && c[k].offset < font.data_end);
    if (front == CHUNK_COUNT || c[front].offset != c[CHUNK_TVDR].offset || inside_data)
        return chunk_rewrite_temp(font);

    size_t q = c[CHUNK_FDBL].offset > c[CHUNK_FOHD].offset ? CHUNK_FDBL : CHUNK_FOHD;
    if (c[CHUNK_SCAL].offset > c[q].offset) {
        q = CHUNK_SCAL;
    } else if (c[CHUNK_SCAL].length == 0) {
        c[CHUNK_SCAL].offset = c[q].offset;
        enter_header(font, chunk_offset_word(CHUNK_SCAL), c[CHUNK_SCAL].offset);
    }
    const uint64_t a = chunk_end(c[q]);
    const size_t r = c[CHUNK_FINF].offset > c[CHUNK_FORT].offset   ? CHUNK_FINF
                     : c[CHUNK_FOGL].offset > c[CHUNK_FORT].offset ? CHUNK_FOGL
                                                                   : CHUNK_FORT;
    const uint64_t d = c[r].offset == 0 ? a : chunk_end(c[r]);
    if (c[CHUNK_TVDR].offset < d)
        return chunk_compact_in_place(font);
    for (size_t k : {CHUNK_FINF, CHUNK_FORT, CHUNK_FOGL}) {
        if (c[k].offset == 0) {
            c[k].offset = static_cast<uint32_t>(d);
            enter_header(font, chunk_offset_word(k), c[k].offset);
        }
    }
    for (size_t k : {CHUNK_FINF, CHUNK_FORT, CHUNK_FOGL})
        if (c[k].offset < a)
            return chunk_compact_in_place(font);
    // Walking back from the data chunk, every chunk must end before the one behind it starts (the
    // directory included, whose bytes would otherwise be data bytes as well).
    size_t behind = CHUNK_TVDT;
    for (size_t k = chunk_in_front(font, c[CHUNK_TVDT].offset); k != CHUNK_COUNT;
         k = chunk_in_front(font, c[k].offset)) {
        if (chunk_end(c[k]) > c[behind].offset)
            return chunk_compact_in_place(font);
        behind = k;
    }
    return write_header(font, font.file.get());
}

int chunk_compact_in_place(chunk_font &font)
{
    if (font.char_count < in_place_min_chars || font.data_end < in_place_min_data_end)
        return chunk_rewrite_temp(font);
    return chunk_flush_file(font);
}

int chunk_rewrite_temp(chunk_font &font)
{
    return rewrite_through_temp(font);
}

int chunk_rewrite_with_directory_room(chunk_font &font)
{
    // Between flushes FINF and the pair tables live as tables; the new file carries them all the same.
    int st = chunk_finf_build(font);
    if (st == CHUNK_OK)
        st = chunk_pairs_build(font);
    if (st == CHUNK_OK)
        st = rewrite_through_temp(font, std::max(directory_growth, font.chunks[CHUNK_TVDR].length));
    drop_table_images(font);
    return st;
}

int chunk_check_overlaps(const chunk_font &font, uint64_t header_length)
{
    struct range {
        uint64_t from, to;
    };
    std::vector<range> ranges{{0, header_length}};
    for (size_t k = CHUNK_FDBL; k < CHUNK_COUNT; ++k) {
        const chunk_desc &c = font.chunks[k];
        if (c.length != 0)
            ranges.push_back({c.offset, chunk_end(c)});
    }
    for (size_t i = 0; i < ranges.size(); ++i)
        for (size_t j = i + 1; j < ranges.size(); ++j)
            if (ranges[i].from < ranges[j].to && ranges[j].from < ranges[i].to)
                return CHUNK_BAD_TABLE;
    return CHUNK_OK;
}
