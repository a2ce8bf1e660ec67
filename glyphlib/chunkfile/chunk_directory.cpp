// Directory lookups and record storage of a chunked font: reading records into the read parts,
// choosing a place for the write parts and storing them, deleting and moving records.
#include "glyphlib/chunkfile/chunk_directory.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "glyphlib/chunkfile/chunk_flush.h"
#include "glyphlib/chunkfile/chunk_header.h"
#include "glyphlib/chunkfile/internal/chunk_internal.h"
#include "glyphlib/chunkfile/chunk_record.h"

namespace {

using namespace chunk_detail;

constexpr uint64_t max_u32 = std::numeric_limits<uint32_t>::max();

uint32_t entry_size(const chunk_font &font)
{
    return font.key_width + 8u;
}

uint32_t entries(const chunk_font &font)
{
    // The open checked that the directory holds the count; the cut keeps any later slip harmless.
    const uint64_t held = font.chunks[CHUNK_TVDR].image.size() / entry_size(font);
    return static_cast<uint32_t>(std::min<uint64_t>(std::max(font.char_count, 0), held));
}

// --- index by number -------------------------------------------------------------------------

using numbered = std::pair<uint32_t, uint32_t>; // character number, entry index

void drop_free(const chunk_font &font)
{
    font.dir_index.free_ranges.clear();
    font.dir_index.free_by_length.clear();
    font.dir_index.free_built = false;
}

void drop_index(const chunk_font &font)
{
    font.dir_index.by_number.clear();
    font.dir_index.live_bytes = 0;
    font.dir_index.built = false;
    drop_free(font);
}

// The index in step with the directory; false when memory for it cannot be had, and the lookups
// then scan the directory.
[[nodiscard]] bool index_ready(const chunk_font &font)
{
    chunk_dir_index &index = font.dir_index;
    const uint32_t n = entries(font);
    if (index.built && index.by_number.size() == n)
        return true;
    try {
        index.by_number.clear();
        index.live_bytes = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t key = 0;
            dir_slot s;
            if (chunk_dir_entry(font, i, key, s)) {
                index.by_number.emplace_hint(index.by_number.end(), key, i);
                index.live_bytes += s.length;
            }
        }
        index.built = true;
        return index.by_number.size() == n;
    } catch (const std::bad_alloc &) {
        drop_index(font);
        return false;
    }
}

// Changes of the directory passed on to a built index, with the length of the entry's record; one
// that cannot follow (an entry it does not hold, no memory) is dropped and built again at the next
// lookup.
void index_erase(const chunk_font &font, uint32_t key, uint32_t index, uint32_t length)
{
    chunk_dir_index &dir = font.dir_index;
    if (!dir.built)
        return;
    if (dir.by_number.erase({key, index}) == 1 && dir.live_bytes >= length)
        dir.live_bytes -= length;
    else
        drop_index(font);
}

void index_insert(const chunk_font &font, uint32_t key, uint32_t index, uint32_t length)
{
    chunk_dir_index &dir = font.dir_index;
    if (!dir.built)
        return;
    try {
        if (dir.by_number.emplace(key, index).second)
            dir.live_bytes += length;
        else
            drop_index(font);
    } catch (const std::bad_alloc &) {
        drop_index(font);
    }
}

// The entry an index pair names, checked against the image.
[[nodiscard]] bool index_entry(const chunk_font &font, const numbered &pair, dir_slot &slot)
{
    uint32_t key = 0;
    return chunk_dir_entry(font, pair.second, key, slot) && key == pair.first;
}

// --- stretches of a working copy that no entry names -------------------------------------------

// Records go into such stretches in the memory area and in a working copy, whose bytes reach the
// font at a flush, but not when a damaged table lets records share bytes: a replaced record's bytes
// may be another's too.
bool reuses_gaps(const chunk_font &font)
{
    return (font.memory != 0 || font.working != nullptr) && !font.shared_records;
}

// The byte ranges [offset, end) of the data chunk that the entries name, in offset order; entries
// of length 0 name none.
std::vector<std::pair<uint64_t, uint64_t>> record_ranges(const chunk_font &font)
{
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, i, key, s) && s.length > 0)
            ranges.emplace_back(s.offset, uint64_t{s.offset} + s.length);
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// A stretch entered in both orders, and one taken out of both (may throw).
void free_insert(const chunk_font &font, uint64_t from, uint64_t to)
{
    font.dir_index.free_ranges.emplace(from, to);
    font.dir_index.free_by_length.emplace(to - from, from);
}

std::map<uint64_t, uint64_t>::iterator free_erase(const chunk_font &font, std::map<uint64_t, uint64_t>::iterator it)
{
    ++font.dir_index.visits;
    font.dir_index.free_by_length.erase({it->second - it->first, it->first});
    return font.dir_index.free_ranges.erase(it);
}

// The stretches in step with the directory; false when they may not be used or cannot be had.
[[nodiscard]] bool free_ready(const chunk_font &font)
{
    chunk_dir_index &index = font.dir_index;
    if (index.free_built)
        return true;
    if (!reuses_gaps(font))
        return false;
    try {
        const std::vector<std::pair<uint64_t, uint64_t>> named = record_ranges(font);
        drop_free(font);
        const uint64_t end = font.chunks[CHUNK_TVDT].length;
        uint64_t at = 0;
        for (const auto &r : named) {
            if (std::min(r.first, end) > at)
                free_insert(font, at, std::min(r.first, end));
            at = std::max(at, r.second);
        }
        if (at < end)
            free_insert(font, at, end);
        index.free_built = true;
        return true;
    } catch (const std::bad_alloc &) {
        drop_free(font);
        return false;
    }
}

// A stretch a record left, joined to its neighbours.
void free_add(const chunk_font &font, uint64_t from, uint64_t to)
{
    if (!font.dir_index.free_built || from >= to)
        return;
    auto &ranges = font.dir_index.free_ranges;
    try {
        auto next = ranges.lower_bound(from);
        if (next != ranges.begin()) {
            const auto before = std::prev(next);
            if (before->second >= from) {
                from = before->first;
                to = std::max(to, before->second);
                (void)free_erase(font, before);
            }
        }
        while (next != ranges.end() && next->first <= to) {
            to = std::max(to, next->second);
            next = free_erase(font, next);
        }
        free_insert(font, from, to);
    } catch (const std::bad_alloc &) {
        drop_free(font);
    }
}

// A stretch a record now fills.
void free_take(const chunk_font &font, uint64_t from, uint64_t to)
{
    if (!font.dir_index.free_built || from >= to)
        return;
    auto &ranges = font.dir_index.free_ranges;
    try {
        auto it = ranges.upper_bound(from);
        if (it != ranges.begin())
            --it;
        while (it != ranges.end() && it->first < to) {
            const uint64_t start = it->first, end = it->second;
            if (end <= from) {
                ++it;
                continue;
            }
            it = free_erase(font, it);
            if (start < from)
                free_insert(font, start, from);
            if (end > to)
                free_insert(font, to, end);
        }
    } catch (const std::bad_alloc &) {
        drop_free(font);
    }
}

// The shortest stretch that holds the record (the first of equal ones), found by length rather than
// by a walk over every stretch; else the stretch at the end of the data, which the record may
// outgrow, so that a record replaced by ever longer ones grows where it lies as the last record of a
// font held in memory does. False when the record goes behind the data.
[[nodiscard]] bool free_place(const chunk_font &font, uint64_t length, uint32_t &offset)
{
    if (!free_ready(font))
        return false;
    ++font.dir_index.visits;
    const auto &by_length = font.dir_index.free_by_length;
    if (const auto fit = by_length.lower_bound({length, 0}); fit != by_length.end()) {
        offset = static_cast<uint32_t>(fit->second);
        return true;
    }
    const auto &ranges = font.dir_index.free_ranges;
    if (!ranges.empty() && ranges.rbegin()->second == font.chunks[CHUNK_TVDT].length) {
        offset = static_cast<uint32_t>(ranges.rbegin()->first);
        return true;
    }
    return false;
}

// The scans from the first entry, for a font whose index cannot be built.
[[nodiscard]] int scan_for(const chunk_font &font, uint32_t number, dir_slot &slot)
{
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, i, key, s) && key == number) {
            slot = s;
            return CHUNK_OK;
        }
    }
    return CHUNK_NOT_FOUND;
}

[[nodiscard]] bool scan_next(const chunk_font &font, uint32_t number, uint32_t &best)
{
    bool found = false;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (!chunk_dir_entry(font, i, key, s) || key <= number || key == 4294967295u)
            continue;
        if (!found || key < best) {
            best = key;
            found = true;
            if (key == number + 1)
                break;
        }
    }
    return found;
}

[[nodiscard]] bool scan_previous(const chunk_font &font, uint32_t number, uint32_t &best)
{
    bool found = false;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (!chunk_dir_entry(font, i, key, s) || key >= number || key == 0)
            continue;
        if (!found || key > best) {
            best = key;
            found = true;
            if (key == number - 1)
                break;
        }
    }
    return found;
}

uint32_t scan_highest(const chunk_font &font)
{
    uint32_t highest = 0;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, i, key, s))
            highest = std::max(highest, key);
    }
    return highest;
}

// ---------------------------------------------------------------------------------------------

[[nodiscard]] bool set_entry(chunk_font &font, uint32_t index, uint32_t key, uint32_t offset, uint32_t length)
{
    std::vector<uint8_t> &dir = font.chunks[CHUNK_TVDR].image;
    const size_t at = size_t{index} * entry_size(font);
    const size_t w = font.key_width;
    const bool ok = w == 4 ? store32(font, dir, at, key) : store16(font, dir, at, wrap16(key));
    return ok && store32(font, dir, at + w, offset) && store32(font, dir, at + w + 4, length);
}

// The numbers a walk through the directory can reach: the next number above 0 is never 0, and no
// next number is 4294967295. A character stored under either could be read by number only.
constexpr bool walk_reaches(uint32_t number)
{
    return number != 0 && number != std::numeric_limits<uint32_t>::max();
}

uint64_t record_length(const chunk_font &font)
{
    uint64_t n = 0;
    for (const auto &p : font.write_parts.part)
        n += p.size();
    return n;
}

// The place for the write parts: a new entry at the end of the data, the entry's own place, or the
// end of the data when the record would run into the one behind it.
[[nodiscard]] int slot_for_write(chunk_font &font, int mode, uint32_t &number, dir_slot &slot, bool &fresh)
{
    const uint64_t length = record_length(font);
    // A 2-byte key holds numbers up to 65535; larger ones are refused rather than cut.
    const uint64_t max_number = font.key_width == 4 ? max_u32 : 65535;
    if (mode == 5) {
        const uint32_t highest = chunk_dir_highest(font);
        if (uint64_t{highest} + 1 >= std::min<uint64_t>(max_number + 1, max_u32))
            return CHUNK_NO_NUMBER;
        number = highest + 1;
    } else if (number > max_number) {
        return CHUNK_NO_NUMBER;
    }
    std::vector<uint8_t> &part0 = font.write_parts.part[0];
    const bool keyed = font.key_width == 4 ? store32(font, part0, 0, number) : store16(font, part0, 0, wrap16(number));
    if (!keyed)
        return CHUNK_BAD_RECORD;
    const uint32_t data_length = font.chunks[CHUNK_TVDT].length;
    dir_slot found;
    fresh = mode == 5 || GetActIIChar(font, number, found) != CHUNK_OK;
    // A character found by number only is not added; one a font brought along is still replaced
    // (by its caller, or by the re-check of its box).
    if (fresh && !walk_reaches(number))
        return CHUNK_NO_NUMBER;
    if (fresh) {
        slot.index = static_cast<uint32_t>(std::max(font.char_count, 0));
        slot.offset = data_length;
    } else {
        if (mode == 4)
            return CHUNK_EXISTS;
        slot = found;
        // A record keeps its place when the new one fits there or nothing lies behind it; otherwise
        // it moves to the end of the data, and a compact flush drops the gap. On the file the old
        // record stays readable until its entry names the new one, so that a failed write loses
        // nothing.
        const bool fits = length <= found.length || uint64_t{found.offset} + found.length >= data_length;
        if (!fits || font.memory == 0 || font.shared_records)
            slot.offset = data_length;
    }
    // A record bound for the end of the data (in a working copy every one, so that a failed write
    // never overwrites a record an entry names) takes a stretch that replaced and deleted records
    // left instead, which keeps the data within a small factor of the font however often its
    // characters are replaced.
    if (slot.offset == data_length && reuses_gaps(font))
        (void)free_place(font, length, slot.offset);
    if (uint64_t{slot.offset} + length > max_u32 ||
        uint64_t{font.chunks[CHUNK_TVDT].offset} + slot.offset + length > max_u32)
        return CHUNK_SHORT_WRITE;
    slot.length = static_cast<uint32_t>(length);
    return CHUNK_OK;
}

[[nodiscard]] int grow_directory(chunk_font &font)
{
    chunk_desc &dir = font.chunks[CHUNK_TVDR];
    try {
        while (dir.image.size() < uint64_t{dir.length} + entry_size(font))
            dir.image.resize(dir.image.size() + directory_growth, 0);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
    return CHUNK_OK;
}

[[nodiscard]] int record_store(chunk_font &font, const dir_slot &slot)
{
    chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (font.memory != 0) {
        const uint64_t end = uint64_t{slot.offset} + slot.length;
        if (end > font.area_capacity)
            return CHUNK_NO_MEMORY;
        if (end > data.image.size())
            data.image.resize(static_cast<size_t>(end), 0);
        size_t at = slot.offset;
        for (const auto &p : font.write_parts.part) {
            std::copy(p.begin(), p.end(), data.image.begin() + static_cast<std::ptrdiff_t>(at));
            at += p.size();
        }
    } else {
        // Into the working copy, behind its data or where no entry names a record; the entry names
        // the record only once its bytes have left the stream's buffer, so that a failed write
        // changes nothing the font holds.
        std::FILE *file = data_file(font);
        uint64_t at = uint64_t{data.offset} + slot.offset;
        int st = CHUNK_OK;
        for (const auto &p : font.write_parts.part) {
            if (st == CHUNK_OK)
                st = write_at(file, at, p.data(), p.size());
            at += p.size();
        }
        if (st == CHUNK_OK && std::fflush(file) != 0)
            st = CHUNK_SHORT_WRITE;
        if (st != CHUNK_OK) {
            // The bytes lie where nothing reads them; the stream is ready again.
            std::clearerr(file);
            return st;
        }
    }
    record_head head;
    if (record_head_read(font, font.write_parts.part[0], head) != CHUNK_OK)
        return CHUNK_BAD_RECORD;
    uint32_t old_key = 0;
    dir_slot old_slot;
    const bool replaced = chunk_dir_entry(font, slot.index, old_key, old_slot);
    if (!set_entry(font, slot.index, head.key, slot.offset, slot.length))
        return CHUNK_NO_MEMORY;
    // The old record's bytes first: one replaced where it lay leaves only the part behind the new.
    if (replaced)
        free_add(font, old_slot.offset, uint64_t{old_slot.offset} + old_slot.length);
    free_take(font, slot.offset, uint64_t{slot.offset} + slot.length);
    if (replaced) {
        uint32_t key = 0;
        dir_slot s;
        index_erase(font, old_key, slot.index, old_slot.length);
        if (chunk_dir_entry(font, slot.index, key, s))
            index_insert(font, key, slot.index, s.length);
    }
    const bool fresh = slot.index == static_cast<uint32_t>(std::max(font.char_count, 0));
    if (fresh) {
        ++font.char_count;
        font.chunks[CHUNK_TVDR].length += entry_size(font);
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, slot.index, key, s))
            index_insert(font, key, slot.index, s.length);
    }
    const uint32_t end = slot.offset + slot.length;
    if (end > data.length) {
        data.length = end;
        font.data_end = data.offset + end;
    }
    // The font's box only ever widens.
    font_values &v = font.values;
    const int64_t unit = head.unit;
    v.xmin = std::min(v.xmin, clamp32(head.xmin * unit));
    v.xmax = std::max(v.xmax, clamp32(head.xmax * unit));
    v.ymin = std::min(v.ymin, clamp32(head.ymin * unit));
    v.ymax = std::max(v.ymax, clamp32(head.ymax * unit));
    (void)store32(font, font.chunks[CHUNK_FOHD].image, fohd_num_chars, static_cast<uint32_t>(font.char_count));
    font.unsaved = true;
    return CHUNK_OK;
}

// Whether the record placed at slot would take the working copy's data past twice the records the
// font holds once it is saved. A record is never written over one an entry names, so one that
// outgrows every gap goes behind the data; one that grows a little at every save (a glyph drawn
// point by point) would leave the gaps of all its earlier sizes behind it, the data reaching three
// times the font and more. Then a compact copy first leaves the gaps behind, and the data stay
// within twice the font (the old record and the new one side by side at the most). Asked at every
// save that passes the data's end, so it reads the running figure of the records, never the entries.
bool outgrows_twice_the_font(const chunk_font &font, const dir_slot &slot, bool fresh)
{
    if (font.memory != 0 || !reuses_gaps(font))
        return false;
    const uint64_t data = font.chunks[CHUNK_TVDT].length;
    const uint64_t end = uint64_t{slot.offset} + slot.length;
    if (end <= data)
        return false;
    const uint64_t live = chunk_dir_live_bytes(font);
    uint64_t replaced = 0;
    uint32_t key = 0;
    dir_slot old;
    if (!fresh && chunk_dir_entry(font, slot.index, key, old))
        replaced = old.length;
    const uint64_t after = live - std::min(live, replaced) + slot.length;
    // Without gaps a compact copy would only copy the data as they are.
    return end > 2 * after && data > live;
}

[[nodiscard]] int save_record(chunk_font &font, int mode, uint32_t &number)
{
    if (font.mode == CHUNK_MODE_READ_ONLY)
        return CHUNK_READ_ONLY;
    dir_slot slot;
    bool fresh = false;
    if (const int st = slot_for_write(font, mode, number, slot, fresh); st != CHUNK_OK)
        return st;
    if (fresh && grow_directory(font) != CHUNK_OK) {
        if (font.memory == 0)
            return CHUNK_NOT_IN_MEMORY;
        if (const int st = chunk_leave_memory(font); st != CHUNK_OK)
            return st;
        if (const int st = grow_directory(font); st != CHUNK_OK)
            return st;
    }
    if (font.memory != 0) {
        if (uint64_t{font.chunks[CHUNK_TVDT].length} + slot.length <= font.area_capacity)
            return record_store(font, slot);
        if (const int st = chunk_leave_memory(font); st != CHUNK_OK)
            return st;
    }
    // A font worked on in the file takes its changes in its working copy, which reaches the font's
    // place only at a flush; the directory stays in memory until then and may grow there freely.
    if (const int st = chunk_start_working_copy(font); st != CHUNK_OK)
        return st;
    if (const int st = slot_for_write(font, 3, number, slot, fresh); st != CHUNK_OK)
        return st;
    // A copy that cannot be made leaves the working copy as it was, and the save goes on there.
    if (outgrows_twice_the_font(font, slot, fresh) && chunk_compact_working_copy(font) == CHUNK_OK) {
        if (const int st = slot_for_write(font, 3, number, slot, fresh); st != CHUNK_OK)
            return st;
    }
    if (fresh && grow_directory(font) != CHUNK_OK)
        return CHUNK_NO_MEMORY;
    return record_store(font, slot);
}

// Part n of the record at rel bytes into the slot, from the memory area or the file.
[[nodiscard]] int fetch(chunk_font &font, const dir_slot &slot, uint64_t rel, size_t n, std::vector<uint8_t> &out)
{
    out.resize(n);
    const chunk_desc &data = font.chunks[CHUNK_TVDT];
    const uint64_t at = uint64_t{slot.offset} + rel;
    if (font.memory != 0) {
        if (at + n > data.image.size())
            return CHUNK_NOT_FOUND;
        std::copy_n(data.image.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
        return CHUNK_OK;
    }
    return read_at(data_file(font), uint64_t{data.offset} + at, out.data(), n);
}

// Whether the key at the start of part 0 is the number of the directory entry that led to it.
[[nodiscard]] bool record_is_entrys(const chunk_font &font, const dir_slot &slot, const std::vector<uint8_t> &part0)
{
    uint32_t key = 0;
    dir_slot entry;
    if (!chunk_dir_entry(font, slot.index, key, entry))
        return false;
    uint32_t own = 0;
    uint16_t own16 = 0;
    if (font.key_width == 4 ? !load32(font, part0, 0, own) : !load16(font, part0, 0, own16))
        return false;
    return (font.key_width == 4 ? own : own16) == key;
}

[[nodiscard]] int read_record(chunk_font &font, const dir_slot &slot)
{
    const chunk_desc &data = font.chunks[CHUNK_TVDT];
    if (data.length == 0)
        return CHUNK_NO_DATA;
    if (uint64_t{slot.offset} + slot.length > data.length)
        return CHUNK_NOT_FOUND;
    auto &parts = font.read_parts.part;
    const uint32_t head_length = font.record_header_length;
    if (slot.length < head_length)
        return CHUNK_BAD_RECORD;
    if (const int st = fetch(font, slot, 0, head_length, parts[0]); st != CHUNK_OK)
        return st;
    uint32_t total = 0;
    if (!load32(font, parts[0], font.key_width + RECORD_AT_TOTAL, total) || total != slot.length)
        return CHUNK_BAD_RECORD;
    // The record carries its own number: an entry pointing at another character's record is damaged.
    if (!record_is_entrys(font, slot, parts[0]))
        return CHUNK_BAD_RECORD;
    uint64_t at = head_length;
    for (size_t p = 1; p < 4; ++p) {
        std::vector<uint8_t> word;
        if (at + 4 > slot.length)
            return CHUNK_BAD_RECORD;
        if (const int st = fetch(font, slot, at, 4, word); st != CHUNK_OK)
            return st;
        uint32_t length = 0;
        if (!load32(font, word, 0, length) || length < 4 || at + length > slot.length)
            return CHUNK_BAD_RECORD;
        if (const int st = fetch(font, slot, at, length, parts[p]); st != CHUNK_OK)
            return st;
        at += length;
    }
    return at == slot.length ? CHUNK_OK : CHUNK_BAD_RECORD;
}

[[nodiscard]] int delete_char(chunk_font &font, uint32_t number)
{
    if (font.mode == CHUNK_MODE_READ_ONLY)
        return CHUNK_READ_ONLY;
    dir_slot slot;
    if (GetActIIChar(font, number, slot) != CHUNK_OK)
        return CHUNK_NOT_FOUND;
    const uint32_t last = entries(font) - 1;
    chunk_desc &dir = font.chunks[CHUNK_TVDR];
    const size_t size = entry_size(font);
    uint32_t deleted_key = 0, last_key = 0;
    dir_slot s, moved;
    (void)chunk_dir_entry(font, slot.index, deleted_key, s);
    (void)chunk_dir_entry(font, last, last_key, moved);
    std::copy_n(dir.image.begin() + static_cast<std::ptrdiff_t>(size * last), size,
                dir.image.begin() + static_cast<std::ptrdiff_t>(size * slot.index));
    index_erase(font, deleted_key, slot.index, slot.length);
    free_add(font, slot.offset, uint64_t{slot.offset} + slot.length);
    if (slot.index != last) {
        index_erase(font, last_key, last, moved.length);
        index_insert(font, last_key, slot.index, moved.length);
    }
    // The file hears of the delete at the next flush, as of every other change.
    --font.char_count;
    (void)store32(font, font.chunks[CHUNK_FOHD].image, fohd_num_chars, static_cast<uint32_t>(font.char_count));
    dir.length -= std::min<uint32_t>(dir.length, static_cast<uint32_t>(size));
    font.unsaved = true;
    return CHUNK_OK;
}

} // namespace

bool chunk_dir_entry(const chunk_font &font, uint32_t index, uint32_t &key, dir_slot &slot)
{
    ++font.dir_index.visits;
    if (index >= entries(font))
        return false;
    const std::vector<uint8_t> &dir = font.chunks[CHUNK_TVDR].image;
    const size_t at = size_t{index} * entry_size(font);
    const size_t w = font.key_width;
    uint16_t key16 = 0;
    const bool keyed = w == 4 ? load32(font, dir, at, key) : load16(font, dir, at, key16);
    if (w != 4)
        key = key16;
    slot.index = index;
    return keyed && load32(font, dir, at + w, slot.offset) && load32(font, dir, at + w + 4, slot.length);
}

int chunk_dir_check(const chunk_font &font)
{
    const uint64_t data_length = font.chunks[CHUNK_TVDT].length;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (!chunk_dir_entry(font, i, key, s) || uint64_t{s.offset} + s.length > data_length)
            return CHUNK_BAD_TABLE;
    }
    return CHUNK_OK;
}

bool chunk_dir_records_overlap(const chunk_font &font)
{
    const std::vector<std::pair<uint64_t, uint64_t>> ranges = record_ranges(font);
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return true;
    return false;
}

int GetActIIChar(const chunk_font &font, uint32_t number, dir_slot &slot)
{
    for (int attempt = 0; attempt < 2 && index_ready(font); ++attempt) {
        const auto &by_number = font.dir_index.by_number;
        const auto it = by_number.lower_bound({number, 0});
        if (it == by_number.end() || it->first != number)
            return CHUNK_NOT_FOUND;
        if (index_entry(font, *it, slot))
            return CHUNK_OK;
        // The image changed behind the index's back: built again from the image.
        drop_index(font);
    }
    return scan_for(font, number, slot);
}

int chunk_dir_next(const chunk_font &font, uint32_t &number)
{
    if (number >= 4294967294u)
        return CHUNK_NOT_FOUND;
    uint32_t best = 0;
    if (index_ready(font)) {
        const auto &by_number = font.dir_index.by_number;
        const auto it = by_number.upper_bound({number, std::numeric_limits<uint32_t>::max()});
        // 4294967295 is never a next number, and nothing lies between it and the number.
        if (it == by_number.end() || it->first == 4294967295u)
            return CHUNK_NOT_FOUND;
        best = it->first;
    } else if (!scan_next(font, number, best)) {
        return CHUNK_NOT_FOUND;
    }
    number = best;
    return CHUNK_OK;
}

int chunk_dir_previous(const chunk_font &font, uint32_t &number)
{
    if (number <= 1)
        return CHUNK_NOT_FOUND;
    uint32_t best = 0;
    if (index_ready(font)) {
        const auto &by_number = font.dir_index.by_number;
        auto it = by_number.lower_bound({number, 0});
        // Number 0 is never a previous number, and nothing lies between it and the number.
        if (it == by_number.begin() || (--it)->first == 0)
            return CHUNK_NOT_FOUND;
        best = it->first;
    } else if (!scan_previous(font, number, best)) {
        return CHUNK_NOT_FOUND;
    }
    number = best;
    return CHUNK_OK;
}

uint32_t chunk_dir_highest(const chunk_font &font)
{
    if (!index_ready(font))
        return scan_highest(font);
    const auto &by_number = font.dir_index.by_number;
    return by_number.empty() ? 0 : by_number.rbegin()->first;
}

void chunk_dir_reindex(const chunk_font &font)
{
    drop_index(font);
}

uint64_t chunk_dir_live_bytes(const chunk_font &font)
{
    if (index_ready(font))
        return font.dir_index.live_bytes;
    // Without memory for the index, the entries are summed where they stand.
    uint64_t live = 0;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, i, key, s))
            live += s.length;
    }
    return live;
}

dir_slot chunk_dir_lowest(const chunk_font &font)
{
    dir_slot lowest;
    bool found = false;
    for (uint32_t i = 0; i < entries(font); ++i) {
        uint32_t key = 0;
        dir_slot s;
        if (chunk_dir_entry(font, i, key, s) && (!found || s.offset < lowest.offset)) {
            lowest = s;
            found = true;
        }
    }
    return lowest;
}

int GetIIChar(chunk_font &font, const dir_slot &slot)
{
    try {
        return read_record(font, slot);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

int SaveIIChar(chunk_font &font, int mode, uint32_t &number)
{
    try {
        return save_record(font, mode, number);
    } catch (const std::bad_alloc &) {
        return CHUNK_NO_MEMORY;
    }
}

int chunk_char_delete(chunk_font &font, uint32_t number)
{
    return delete_char(font, number);
}

int chunk_move_record(chunk_font &font, const dir_slot &slot, uint32_t new_offset)
{
    const uint64_t base = font.chunks[CHUNK_TVDT].offset;
    if (const int st = copy_within(data_file(font), base + slot.offset, base + new_offset, slot.length);
        st != CHUNK_OK)
        return st;
    uint32_t key = 0;
    dir_slot s;
    drop_free(font);
    if (!chunk_dir_entry(font, slot.index, key, s) || !set_entry(font, slot.index, key, new_offset, s.length))
        return CHUNK_BAD_RECORD;
    const size_t at = size_t{slot.index} * entry_size(font) + font.key_width;
    const std::vector<uint8_t> &dir = font.chunks[CHUNK_TVDR].image;
    return write_at(data_file(font), uint64_t{font.chunks[CHUNK_TVDR].offset} + at, dir.data() + at, 4);
}

int chunk_read_stored(chunk_font &font, int mode, uint32_t &number)
{
    if (mode == 2) {
        if (const int st = chunk_dir_next(font, number); st != CHUNK_OK)
            return st;
    } else if (mode == 7) {
        if (const int st = chunk_dir_previous(font, number); st != CHUNK_OK)
            return st;
    }
    dir_slot slot;
    if (const int st = GetActIIChar(font, number, slot); st != CHUNK_OK)
        return st;
    return GetIIChar(font, slot);
}
