// Flush and relayout of a chunked font. A font open for writing is never written where it lies: a font
// held in memory, and a font without a working copy, is written whole and compact into a temporary
// file; a font worked on in the file has its changes in a working copy. Either takes the font's
// place by a rename only once it is complete and on disk.
#include "glyphlib/chunkfile/chunk_flush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "glyphlib/chunkfile/chunk_directory.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/chunkfile/internal/chunk_internal.h"
#include "glyphlib/file_write_back.h"

namespace {

using namespace chunk_detail;

constexpr uint64_t max_u32 = std::numeric_limits<uint32_t>::max();
// Chunks starting below this offset lie inside any header and take no part in the order checks.
constexpr uint32_t lowest_chunk_offset = 27;

// What a failed rewrite must put back: the descriptors' places, the header image and the directory.
struct layout_snapshot {
    std::array<uint32_t, CHUNK_COUNT> offset{};
    std::array<uint32_t, CHUNK_COUNT> length{};
    std::vector<uint8_t> header;
    std::vector<uint8_t> directory;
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
    s.directory = font.chunks[CHUNK_TVDR].image;
    s.data_end = font.data_end;
    return s;
}

void restore(chunk_font &font, layout_snapshot &s)
{
    for (size_t k = 0; k < CHUNK_COUNT; ++k) {
        font.chunks[k].offset = s.offset[k];
        font.chunks[k].length = s.length[k];
    }
    font.chunks[CHUNK_HEADER].image.swap(s.header);
    font.chunks[CHUNK_TVDR].image.swap(s.directory);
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

// One record of the directory: where it lies in the data chunk and which entry names it.
struct placed_record {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t index = 0;
};

// The records in the order they lie in the data chunk; false when one reaches past the data, and
// the data chunk is then copied as it is, since no compact order can keep what such a font holds.
bool records_by_offset(const chunk_font &font, std::vector<placed_record> &records)
{
    const uint64_t limit = font.memory != 0 ? std::min<uint64_t>(font.chunks[CHUNK_TVDT].length,
                                                                 font.chunks[CHUNK_TVDT].image.size())
                                            : font.chunks[CHUNK_TVDT].length;
    for (uint32_t i = 0; i < static_cast<uint32_t>(std::max(font.char_count, 0)); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (!chunk_dir_entry(font, i, key, s) || uint64_t{s.offset} + s.length > limit)
            return false;
        records.push_back({s.offset, s.length, i});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const placed_record &a, const placed_record &b) { return a.offset < b.offset; });
    return true;
}

// The bytes of the data chunk between two offsets into target at an absolute offset.
[[nodiscard]] int copy_data(chunk_font &font, uint64_t from, uint64_t count, std::FILE *target, uint64_t to)
{
    if (count == 0)
        return CHUNK_OK;
    const chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (font.memory != 0) {
        if (from + count > data.image.size())
            return CHUNK_BAD_RECORD;
        return write_at(target, to, data.image.data() + from, static_cast<size_t>(count));
    }
    return copy_between(data_file(font), uint64_t{data.offset} + from, target, to, count);
}

// The whole font into target: the header, the metadata images one after another from offset 112,
// room bytes for the directory to grow, then the records one after another in the order they lie,
// without the gaps between them. Afterwards the record describes target (a held memory area is
// compacted the same way); on failure it is put back as it was.
[[nodiscard]] int write_compact(chunk_font &font, std::FILE *target, uint32_t room)
{
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    layout_snapshot before = take_snapshot(font);
    std::vector<placed_record> records;
    const bool compact = records_by_offset(font, records);
    uint64_t length = data.length;
    if (compact) {
        length = 0;
        const size_t w = font.key_width;
        for (const placed_record &r : records) {
            if (!store32(font, font.chunks[CHUNK_TVDR].image, size_t{r.index} * (w + 8) + w,
                         static_cast<uint32_t>(length)))
                return CHUNK_BAD_RECORD;
            length += r.length;
        }
    }
    // An empty directory is written as a new font's: one reserved entry of zeros, so that the
    // directory still stands in front of the data and the next open finds the font in order.
    chunk_desc &dir = font.chunks[CHUNK_TVDR];
    const bool reserved = dir.length == 0;
    if (reserved) {
        const size_t entry = size_t{font.key_width} + 8;
        if (dir.image.size() < entry)
            dir.image.resize(entry, 0);
        std::fill_n(dir.image.begin(), entry, uint8_t{0});
        dir.length = static_cast<uint32_t>(entry);
    }
    int st = write_header(font, target);
    if (st == CHUNK_OK)
        st = chunk_write_images(font, target);
    const uint64_t offset = uint64_t{dir.offset} + dir.length + room;
    if (reserved)
        dir.length = 0;
    if (st == CHUNK_OK && offset + length > max_u32)
        st = CHUNK_SHORT_WRITE;
    std::vector<uint8_t> area;
    if (st == CHUNK_OK && !compact) {
        st = copy_data(font, 0, length, target, offset);
    } else if (st == CHUNK_OK) {
        // Neighbouring records are copied as one run.
        uint64_t to = 0;
        for (size_t i = 0; i < records.size() && st == CHUNK_OK;) {
            size_t j = i + 1;
            uint64_t run = records[i].length;
            while (j < records.size() && uint64_t{records[j].offset} == records[i].offset + run) {
                run += records[j].length;
                ++j;
            }
            st = copy_data(font, records[i].offset, run, target, offset + to);
            if (st == CHUNK_OK && font.memory != 0)
                area.insert(area.end(), data.image.begin() + records[i].offset,
                            data.image.begin() + static_cast<std::ptrdiff_t>(records[i].offset + run));
            to += run;
            i = j;
        }
    }
    if (st == CHUNK_OK) {
        enter_header(font, chunk_offset_word(CHUNK_TVDT), static_cast<uint32_t>(offset));
        enter_header(font, chunk_offset_word(CHUNK_TVDT) + 4, static_cast<uint32_t>(length));
        enter_header(font, CHUNK_AT_DATA_END, static_cast<uint32_t>(offset + length));
        st = write_header(font, target);
    }
    if (st == CHUNK_OK && std::fflush(target) != 0)
        st = CHUNK_SHORT_WRITE;
    if (st != CHUNK_OK) {
        restore(font, before);
        return st;
    }
    data.offset = static_cast<uint32_t>(offset);
    data.length = static_cast<uint32_t>(length);
    font.data_end = static_cast<uint32_t>(offset + length);
    if (font.memory != 0 && compact)
        data.image.swap(area);
    chunk_dir_reindex(font);
    return CHUNK_OK;
}

using glyphlib::file_replacement;

// A new file that took the font's place but whose folder could not be synced is the font from now
// on, yet the save is not sure to last: a write failure.
int commit_status(file_replacement::result done)
{
    return done == file_replacement::result::done          ? CHUNK_OK
           : done == file_replacement::result::not_renamed ? CHUNK_NOT_RENAMED
                                                           : CHUNK_SHORT_WRITE;
}

// The whole font, compact, into a temporary file beside it, which then takes its place by a rename;
// on any failure the temporary file goes, the font on disk stays as it was and the record keeps
// describing the file it worked on (the font or its working copy).
[[nodiscard]] int rewrite_through_temp(chunk_font &font, uint32_t room = 0)
{
    layout_snapshot before = take_snapshot(font);
    std::vector<uint8_t> area = font.memory != 0 ? font.chunks[CHUNK_TVDT].image : std::vector<uint8_t>();
    const uint32_t data_offset = font.chunks[CHUNK_TVDT].offset;
    const uint32_t data_length = font.chunks[CHUNK_TVDT].length;
    file_replacement temp;
    int st = temp.begin(font.path, font.file.get()) ? write_compact(font, temp.file(), room) : CHUNK_OPEN_FAILED;
    if (st != CHUNK_OK)
        return st;
    const file_replacement::result done = temp.commit();
    if (!file_replacement::placed(done)) {
        restore(font, before);
        font.chunks[CHUNK_TVDT].offset = data_offset;
        font.chunks[CHUNK_TVDT].length = data_length;
        if (font.memory != 0)
            font.chunks[CHUNK_TVDT].image.swap(area);
        chunk_dir_reindex(font);
        return commit_status(done);
    }
    font.file.reset(temp.release());
    font.working.reset();
    return commit_status(done);
}

// The FINF, FORT and FOGL images after a write; their lengths stay in the descriptors.
void drop_table_images(chunk_font &font)
{
    for (size_t k : {CHUNK_FINF, CHUNK_FORT, CHUNK_FOGL})
        std::vector<uint8_t>().swap(font.chunks[k].image);
}

// Whether the working copy holds more gaps than the records' half: replaced and deleted records
// are then left behind by a compact rewrite, so that the font never grows by more than that.
bool gaps_outgrow_records(const chunk_font &font)
{
    const uint64_t live = chunk_dir_live_bytes(font);
    const uint64_t held = font.chunks[CHUNK_TVDT].length;
    return held > live && held - live > live / 2;
}

} // namespace

std::FILE *chunk_detail::data_file(const chunk_font &font)
{
    return font.working != nullptr ? font.working->file() : font.file.get();
}

namespace {

// A working copy of the font as it stands, compact, in a new temporary file; an earlier working copy
// goes once the new one is complete, and stays as it was when it cannot be made.
[[nodiscard]] int fresh_working_copy(chunk_font &font)
{
    auto copy = std::make_unique<file_replacement>();
    if (!copy->begin(font.path, font.file.get()))
        return CHUNK_OPEN_FAILED;
    // Between flushes FINF and the pair tables live as tables; the copy carries them all the same.
    int st = chunk_finf_build(font);
    if (st == CHUNK_OK)
        st = chunk_pairs_build(font);
    if (st == CHUNK_OK)
        st = write_compact(font, copy->file(), directory_growth);
    drop_table_images(font);
    if (st != CHUNK_OK)
        return st;
    font.working = std::move(copy);
    return CHUNK_OK;
}

} // namespace

int chunk_start_working_copy(chunk_font &font)
{
    if (font.working != nullptr)
        return CHUNK_OK;
    if (font.mode == CHUNK_MODE_READ_ONLY)
        return CHUNK_READ_ONLY;
    return fresh_working_copy(font);
}

int chunk_compact_working_copy(chunk_font &font)
{
    return font.working == nullptr ? CHUNK_OK : fresh_working_copy(font);
}

namespace {

// The dated header, font values, FINF and pair tables a flush or a create writes.
[[nodiscard]] int build_tables(chunk_font &font)
{
    stamp_date(font, fohd_change_date);
    chunk_put_font_values(font);
    const int st = chunk_finf_build(font);
    return st == CHUNK_OK ? chunk_pairs_build(font) : st;
}

} // namespace

int chunk_file_flush(chunk_font &font)
{
    if (font.mode == CHUNK_MODE_READ_ONLY)
        return CHUNK_READ_ONLY;
    int st = build_tables(font);
    // An emptied font is written whole, compact, with the reserved directory entry of a new font.
    if (st == CHUNK_OK)
        st = font.memory != 0 ? chunk_flush_memory(font)
             : font.char_count <= 0 ? chunk_rewrite_temp(font)
                                    : chunk_flush_file(font);
    drop_table_images(font);
    if (st == CHUNK_OK) {
        font.unsaved = false;
        if (font.char_count > 0)
            font.created = false;
    }
    return st;
}

int chunk_create_file(chunk_font &font, const char *path)
{
    file_replacement fresh;
    if (path == nullptr || !fresh.begin_new(path))
        return CHUNK_OPEN_FAILED;
    int st = build_tables(font);
    if (st == CHUNK_OK)
        st = write_compact(font, fresh.file(), 0);
    drop_table_images(font);
    if (st != CHUNK_OK)
        return st;
    const file_replacement::result done = fresh.commit_new();
    if (!file_replacement::placed(done))
        return done == file_replacement::result::not_renamed ? CHUNK_OPEN_FAILED : CHUNK_SHORT_WRITE;
    // A new font whose folder could not be synced is the record's own file, which the failed
    // create's close removes again.
    font.path = fresh.target();
    font.file.reset(fresh.release());
    font.created = true;
    return commit_status(done);
}

int chunk_flush_file(chunk_font &font)
{
    // The working copy is put in the font's place with its metadata written where they are, unless
    // they no longer fit in front of the data or the copy holds too many gaps: then, as for a font
    // without changed records, a compact copy takes the font's place.
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    uint64_t room = CHUNK_HEADER_SIZE;
    for (size_t k = CHUNK_FDBL; k <= CHUNK_TVDR; ++k)
        room += font.chunks[k].length;
    if (font.working == nullptr || room > data.offset || gaps_outgrow_records(font))
        return rewrite_through_temp(font);
    layout_snapshot before = take_snapshot(font);
    std::FILE *copy = font.working->file();
    int st = chunk_write_images(font, copy);
    if (st == CHUNK_OK) {
        enter_header(font, chunk_offset_word(CHUNK_TVDT), data.offset);
        enter_header(font, chunk_offset_word(CHUNK_TVDT) + 4, data.length);
        enter_header(font, CHUNK_AT_DATA_END, font.data_end);
        st = write_header(font, copy);
    }
    file_replacement::result done = file_replacement::result::write_failed;
    if (st == CHUNK_OK)
        done = font.working->commit();
    if (st != CHUNK_OK || !file_replacement::placed(done)) {
        restore(font, before);
        return st != CHUNK_OK ? st : commit_status(done);
    }
    font.file.reset(font.working->release());
    font.working.reset();
    return commit_status(done);
}

int chunk_flush_memory(chunk_font &font)
{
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
        // The records lie elsewhere in the data chunk now: what was known of its gaps is not so.
        chunk_dir_reindex(font);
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
        return chunk_rewrite_temp(font);
    for (size_t k : {CHUNK_FINF, CHUNK_FORT, CHUNK_FOGL}) {
        if (c[k].offset == 0) {
            c[k].offset = static_cast<uint32_t>(d);
            enter_header(font, chunk_offset_word(k), c[k].offset);
        }
    }
    for (size_t k : {CHUNK_FINF, CHUNK_FORT, CHUNK_FOGL})
        if (c[k].offset < a)
            return chunk_rewrite_temp(font);
    // Walking back from the data chunk, every chunk must end before the one behind it starts (the
    // directory included, whose bytes would otherwise be data bytes as well).
    size_t behind = CHUNK_TVDT;
    for (size_t k = chunk_in_front(font, c[CHUNK_TVDT].offset); k != CHUNK_COUNT;
         k = chunk_in_front(font, c[k].offset)) {
        if (chunk_end(c[k]) > c[behind].offset)
            return chunk_rewrite_temp(font);
        behind = k;
    }
    // A font in order keeps its bytes; one whose header the tidy-up changed (an empty SCAL given its
    // place, a longer chunk table) gets a copy with the new header in its place rather than a header
    // patched where it lies.
    std::vector<uint8_t> on_file(CHUNK_HEADER_SIZE);
    if (read_at(font.file.get(), 0, on_file.data(), on_file.size()) == CHUNK_OK &&
        on_file == font.chunks[CHUNK_HEADER].image)
        return CHUNK_OK;
    uint64_t size = 0;
    file_replacement copy;
    int st = file_size(font.file.get(), size);
    if (st == CHUNK_OK)
        st = copy.begin(font.path, font.file.get()) ? CHUNK_OK : CHUNK_OPEN_FAILED;
    if (st == CHUNK_OK)
        st = copy_between(font.file.get(), 0, copy.file(), 0, size);
    if (st == CHUNK_OK)
        st = write_header(font, copy.file());
    if (st != CHUNK_OK)
        return st;
    const file_replacement::result done = copy.commit();
    if (file_replacement::placed(done))
        font.file.reset(copy.release());
    return commit_status(done);
}

int chunk_rewrite_temp(chunk_font &font)
{
    return rewrite_through_temp(font);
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
