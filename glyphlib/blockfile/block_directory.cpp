// The character directory: entries behind the header sections, appended and closed up in place,
// looked up through an index of the directory last used, and the compaction of the data area.
#include "glyphlib/blockfile/block_directory.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/internal/block_layer_internal.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Shifts move by at most one block.
constexpr int max_shift = block_words;
// Blocks are 16-bit words.
constexpr int max_block = 32767;

struct entry {
    int16_t stored = 0;
    int block = 0;
    int offset = 0;
    long long position() const { return word_index(block, offset); }
};

entry entry_of(word_area w, const header_geometry &g, long long k)
{
    const long long e = entry_at(g, k);
    return {w.get(e), w.get(e + 1), w.get(e + 2)};
}

void put_entry(word_area w, const header_geometry &g, long long k, const entry &value)
{
    const long long e = entry_at(g, k);
    w.set(e, value.stored);
    w.set(e + 1, wrap_to_word(value.block));
    w.set(e + 2, wrap_to_word(value.offset));
}

// Filling a font adds characters one after another: each new number is looked up (absent), the
// lowest record is found to make room, and the number is looked up again to be entered; an append
// asks for the largest number, and a record replaced block by block where it lies asks whether
// another entry lists a place behind it. With a scan each, filling a font costs the square of its
// characters. This index of the directory last used answers those without a scan. It keeps a copy
// of the entry words it was made from and answers only while the array still holds exactly those
// words (one comparison of contiguous words, far cheaper than the scans, and at most the 65,536
// words a header area holds), so a directory changed or replaced behind its back makes it rebuild,
// never answer wrongly. Each thread keeps its own.
class directory_index {
public:
    // True when the index describes the entries now in w, rebuilt if need be; false when the
    // entries do not lie whole in the array (the caller scans what it can read).
    bool sync(word_area w, const header_geometry &g)
    {
        synced_ = false;
        const long long first = entry_at(g, 0);
        const long long span = g.entries * static_cast<long long>(entry_words);
        if (g.entries <= 0 || !w.holds(first, span))
            return false;
        const int16_t *at = w.data + first;
        if (first != first_ || static_cast<long long>(copy_.size()) != span || !std::equal(copy_.begin(), copy_.end(), at))
            rebuild(first, at, span);
        synced_ = true;
        return true;
    }

    // The lowest entry holding number (32767 also matches a stored -32768, as the scan does), or -1.
    long long find(int number) const
    {
        long long k = slot_[slot(stored_number(number))];
        if (number == largest_plain_number) {
            const long long other = slot_[slot(INT16_MIN)];
            if (other >= 0 && (k < 0 || other < k))
                k = other;
        }
        return k;
    }

    // The first entry with the lowest position (the one a scan picks).
    long long lowest()
    {
        if (positions_ready())
            return by_position_.empty() ? -1 : by_position_.begin()->second;
        long long best = -1;
        visited(entries());
        for (long long k = 0; k < entries(); ++k) {
            if (best < 0 || position(k) < position(best))
                best = k;
        }
        return best;
    }

    // Whether exactly one entry lists a position at or behind `at`.
    bool alone_from(long long at)
    {
        if (positions_ready()) {
            auto it = by_position_.lower_bound({at, -1});
            return it != by_position_.end() && ++it == by_position_.end();
        }
        long long listed = 0;
        visited(entries());
        for (long long k = 0; k < entries(); ++k)
            listed += position(k) >= at ? 1 : 0;
        return listed == 1;
    }

    // The largest readable number the entries hold; -1 for none.
    int highest() const { return highest_; }

    // Entries looked at: counted by every walk over the directory.
    void visited(long long n) { visits_ += n; }
    long long visits() const { return visits_; }

    // Entry k of w was just written (appended when k is the old count) by an operation that
    // synced the index first; anything else drops it.
    void written(word_area w, const header_geometry &g, long long k)
    {
        const long long e = entry_at(g, k);
        if (!synced_ || entry_at(g, 0) != first_ || k > entries() || !w.holds(e, entry_words)) {
            drop();
            return;
        }
        const long long was = k < entries() ? position(k) : -1;
        if (k == entries()) {
            copy_.insert(copy_.end(), w.data + e, w.data + e + entry_words);
            long long &s = slot_[slot(copy_[at_of(k)])];
            if (s < 0)
                s = k;
            highest_ = std::max(highest_, readable_number(copy_[at_of(k)]));
        } else {
            if (copy_[at_of(k)] != w.data[e]) {
                drop();
                return;
            }
            std::copy(w.data + e, w.data + e + entry_words, copy_.begin() + at_of(k));
        }
        if (!positions_built_)
            return;
        if (was >= 0)
            by_position_.erase({was, k});
        try {
            by_position_.emplace(position(k), k);
        } catch (const std::bad_alloc &) {
            drop_positions();
        }
    }

    void drop()
    {
        for (size_t i = 0; i < copy_.size(); i += entry_words)
            slot_[slot(copy_[i])] = -1;
        copy_.clear();
        first_ = -1;
        highest_ = -1;
        drop_positions();
        synced_ = false;
    }

private:
    // One slot per stored 16-bit number.
    static constexpr size_t stored_values = 65536;

    static size_t slot(int16_t stored) { return static_cast<size_t>(static_cast<int>(stored) - INT16_MIN); }
    static size_t at_of(long long k) { return static_cast<size_t>(k) * entry_words; }
    long long entries() const { return static_cast<long long>(copy_.size() / entry_words); }
    long long position(long long k) const
    {
        return word_index(copy_[at_of(k) + 1], copy_[at_of(k) + 2]);
    }

    void rebuild(long long first, const int16_t *at, long long span)
    {
        drop();
        if (slot_.empty())
            slot_.assign(stored_values, -1);
        copy_.assign(at, at + span);
        first_ = first;
        visited(entries());
        for (long long k = entries() - 1; k >= 0; --k) {
            slot_[slot(copy_[at_of(k)])] = k;
            highest_ = std::max(highest_, readable_number(copy_[at_of(k)]));
        }
    }

    // The entries by position, made when first asked for and kept by written(); false when memory
    // for them cannot be had, and the entries are then walked.
    bool positions_ready()
    {
        if (positions_built_)
            return true;
        visited(entries());
        try {
            for (long long k = 0; k < entries(); ++k)
                by_position_.emplace(position(k), k);
        } catch (const std::bad_alloc &) {
            drop_positions();
            return false;
        }
        positions_built_ = true;
        return true;
    }

    void drop_positions()
    {
        by_position_.clear();
        positions_built_ = false;
    }

    long long first_ = -1;          // word of entry 0 in the array the copy came from
    std::vector<int16_t> copy_;     // the entry words the index describes
    std::vector<long long> slot_;   // by stored number: the lowest entry holding it, or -1
    int highest_ = -1;              // the largest readable number of the entries, -1 for none
    // (position, entry) of every entry once asked for: the lowest, and who lies behind a place.
    std::set<std::pair<long long, long long>> by_position_;
    bool positions_built_ = false;
    bool synced_ = false;           // the last sync matched the array
    long long visits_ = 0;          // entries looked at by the directory's walks in this thread
};

directory_index &index_of_thread()
{
    thread_local directory_index index;
    return index;
}

long long find_entry(word_area w, const header_geometry &g, int number)
{
    // Every write looks its number up more than once: the scan compares stored words in place. A
    // stored -32768, which no writer makes, reads back as 32767 as well.
    const int16_t key = stored_number(number);
    const long long first = entry_at(g, 0);
    const long long span = g.entries * static_cast<long long>(entry_words);
    directory_index &index = index_of_thread();
    if (!w.holds(first, span)) {
        index.visited(g.entries);
        for (long long k = 0; k < g.entries; ++k) {
            if (readable_number(entry_of(w, g, k).stored) == number)
                return k;
        }
        return -1;
    }
    const auto matches = [&](long long k) {
        const int16_t stored = w.data[first + k * static_cast<long long>(entry_words)];
        return stored == key || (number == largest_plain_number && stored == INT16_MIN);
    };
    // A damaged directory may list a number twice: the index and the scan both take the first entry
    // in directory order, so every lookup, and every save, finds the same record for it.
    if (index.sync(w, g))
        return index.find(number);
    index.visited(g.entries);
    for (long long k = 0; k < g.entries; ++k) {
        if (matches(k))
            return k;
    }
    return -1;
}

void set_lengths(word_area w, const header_geometry &g, long long nw)
{
    w.set(header::word_header_length, wrap_to_word(nw));
    w.set(g.d, wrap_to_word(nw - g.d));
}

// Picks the entry for which better(candidate, best) holds against every other; -1 when none passes.
template <typename Accept, typename Better>
long long pick(word_area w, const header_geometry &g, Accept accept, Better better)
{
    long long best = -1;
    index_of_thread().visited(g.entries);
    for (long long k = 0; k < g.entries; ++k) {
        const entry e = entry_of(w, g, k);
        if (!accept(e))
            continue;
        if (best < 0 || better(e, entry_of(w, g, best)))
            best = k;
    }
    return best;
}

[[nodiscard]] int enter(word_area w, const header_geometry &g, int number, int block, int offset)
{
    if (!number_valid(number) || block < 1 || offset < 1 || offset > block_words)
        return RWS_BLOCK_CAPACITY;
    // The index follows the entry written below only when it matched the words before.
    directory_index &index = index_of_thread();
    const long long k = index.sync(w, g) ? index.find(number) : find_entry(w, g, number);
    if (k >= 0) {
        put_entry(w, g, k, {stored_number(number), block, offset});
        index.written(w, g, k);
        return RWS_BLOCK_OK;
    }
    const long long nw = g.nw + static_cast<long long>(entry_words);
    if (nw >= word_limit || !w.holds(0, nw))
        return RWS_BLOCK_CAPACITY;
    put_entry(w, g, g.entries, {stored_number(number), block, offset});
    index.written(w, g, g.entries);
    set_lengths(w, g, nw);
    if (const long long at = num_chars_word(w, g); at >= 0)
        w.set(at, wrap_to_word(w.get(at) + 1));
    return RWS_BLOCK_OK;
}

[[nodiscard]] int remove(word_area w, const header_geometry &g, int number)
{
    const long long k = number_valid(number) ? find_entry(w, g, number) : -1;
    if (k < 0)
        return RWS_BLOCK_NOT_FOUND;
    index_of_thread().drop();
    index_of_thread().visited(g.entries);
    const entry gone = entry_of(w, g, k);
    const long long highest = pick(w, g, [](const entry &) { return true; },
                                   [](const entry &a, const entry &b) { return a.position() > b.position(); });
    if (highest == k) {
        int block = gone.block;
        int offset = gone.offset - 1;
        if (offset < 1) {
            block -= 1;
            offset = block_words;
        }
        w.set(g.d + 1, wrap_to_word(block));
        w.set(g.d + 2, wrap_to_word(offset));
    }
    for (long long j = k; j + 1 < g.entries; ++j)
        put_entry(w, g, j, entry_of(w, g, j + 1));
    put_entry(w, g, g.entries - 1, {});
    set_lengths(w, g, g.nw - static_cast<long long>(entry_words));
    if (const long long at = num_chars_word(w, g); at >= 0)
        w.set(at, wrap_to_word(w.get(at) - 1));
    return RWS_BLOCK_OK;
}

[[nodiscard]] int shift(word_area w, const header_geometry &g, int delta)
{
    if (g.entries == 0)
        return RWS_BLOCK_NOT_FOUND;
    if (delta < 1 || delta > max_shift)
        return RWS_BLOCK_CAPACITY;
    int end_block = g.end_block;
    int end_offset = g.end_offset;
    position_of(word_index(end_block, end_offset) + delta, end_block, end_offset);
    if (end_block > max_block)
        return RWS_BLOCK_CAPACITY;
    index_of_thread().drop();
    index_of_thread().visited(g.entries);
    for (long long k = 0; k < g.entries; ++k) {
        entry e = entry_of(w, g, k);
        position_of(e.position() + delta, e.block, e.offset);
        put_entry(w, g, k, e);
    }
    w.set(g.d + 1, wrap_to_word(end_block));
    w.set(g.d + 2, wrap_to_word(end_offset));
    return RWS_BLOCK_OK;
}

void report(const entry &e, int &number, int &block, int &offset)
{
    number = readable_number(e.stored);
    block = e.block;
    offset = e.offset;
}

[[nodiscard]] int run(int operation, int &number, int &block, int &offset, word_area w, int delta)
{
    header_geometry g;
    if (!read_geometry(w, g))
        return RWS_BLOCK_READ_FAILED;
    auto found = [&](long long k) {
        if (k < 0)
            return RWS_BLOCK_NOT_FOUND;
        report(entry_of(w, g, k), number, block, offset);
        return RWS_BLOCK_OK;
    };
    const int key = number;
    const long long from = word_index(block, offset);
    auto by_number_up = [](const entry &a, const entry &b) { return readable_number(a.stored) < readable_number(b.stored); };
    auto by_number_down = [](const entry &a, const entry &b) { return readable_number(a.stored) > readable_number(b.stored); };
    auto by_position = [](const entry &a, const entry &b) { return a.position() < b.position(); };
    switch (operation) {
    case RWS_DIR_FIND: {
        if (!number_valid(key))
            return RWS_BLOCK_NOT_FOUND;
        const long long k = find_entry(w, g, key);
        if (k < 0)
            return RWS_BLOCK_NOT_FOUND;
        const entry e = entry_of(w, g, k);
        block = e.block;
        offset = e.offset;
        return RWS_BLOCK_OK;
    }
    case RWS_DIR_NEXT:
        return found(pick(w, g, [&](const entry &e) { return readable_number(e.stored) > key; }, by_number_up));
    case RWS_DIR_ENTER:
        return enter(w, g, key, block, offset);
    case RWS_DIR_SET_END:
        if (block < 1 || offset < 1 || offset > block_words || block > max_block || from < g.nw - 1)
            return RWS_BLOCK_CAPACITY;
        w.set(g.d + 1, wrap_to_word(block));
        w.set(g.d + 2, wrap_to_word(offset));
        return RWS_BLOCK_OK;
    case RWS_DIR_FIRST:
        if (directory_index &index = index_of_thread(); index.sync(w, g))
            return found(index.lowest());
        return found(pick(w, g, [](const entry &) { return true; }, by_position));
    case RWS_DIR_DELETE:
        return remove(w, g, key);
    case RWS_DIR_GET_END:
        block = g.end_block;
        offset = g.end_offset;
        return RWS_BLOCK_OK;
    case RWS_DIR_SHIFT:
        return shift(w, g, delta);
    case RWS_DIR_NEXT_IN_FILE:
        return found(pick(w, g, [&](const entry &e) { return e.position() > from; }, by_position));
    case RWS_DIR_PREVIOUS:
        return found(pick(w, g, [&](const entry &e) { return readable_number(e.stored) < key; }, by_number_down));
    case RWS_DIR_NEW_NUMBER: {
        int largest = 0;
        if (directory_index &index = index_of_thread(); index.sync(w, g)) {
            largest = std::max(largest, index.highest());
        } else {
            index.visited(g.entries);
            for (long long k = 0; k < g.entries; ++k)
                largest = std::max(largest, readable_number(entry_of(w, g, k).stored));
        }
        const long long result = static_cast<long long>(std::max(largest, key)) + 1;
        if (result > max_number)
            return RWS_BLOCK_CAPACITY;
        number = static_cast<int>(result);
        return RWS_BLOCK_OK;
    }
    default:
        return RWS_BLOCK_NOT_FOUND;
    }
}

} // namespace

int rws_block_directory(int operation, int &number, int &block, int &offset, int16_t *words, int capacity,
                        int delta, int &status)
{
    status = run(operation, number, block, offset, word_area(words, capacity), delta);
    return status;
}

int rws_block_compact(int16_t *words, int capacity, int &status)
{
    status = RWS_BLOCK_OK;
    const word_area w(words, capacity);
    header_geometry g;
    if (!read_geometry(w, g)) {
        status = RWS_BLOCK_READ_FAILED;
        return status;
    }
    if (g.entries == 0)
        return status;
    index_of_thread().drop();
    index_of_thread().visited(g.entries);
    std::vector<entry> entries;
    entries.reserve(static_cast<size_t>(g.entries));
    for (long long k = 0; k < g.entries; ++k)
        entries.push_back(entry_of(w, g, k));

    // Records in file order, each checked to lie whole in the data area and apart from the next
    // before anything moves.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].position() < entries[b].position(); });
    std::vector<long long> lengths(entries.size());
    long long previous_end = g.nw;
    for (size_t i : order) {
        const long long at = entries[i].position();
        const long long length = read_pair(w, at);
        if (at < previous_end || length < min_record_words || at + length - 1 > g.end_index() ||
            !w.holds(at, length)) {
            status = RWS_BLOCK_READ_FAILED;
            return status;
        }
        lengths[i] = length;
        previous_end = at + length;
    }

    const long long lowest = entries[order.front()].position();
    std::fill(words + g.nw, words + lowest, int16_t{0});
    long long target = g.nw + static_cast<long long>(entry_words);
    long long last_word = g.end_index();
    for (size_t i : order) {
        const long long at = entries[i].position();
        long long placed = at;
        if (at > target) {
            std::copy(words + at, words + at + lengths[i], words + target);
            placed = target;
            position_of(placed, entries[i].block, entries[i].offset);
        }
        last_word = placed + lengths[i] - 1;
        target += lengths[i];
    }
    // Directory order by stored number, signed: numbers above 32767 come first.
    std::stable_sort(entries.begin(), entries.end(), [](const entry &a, const entry &b) { return a.stored < b.stored; });
    for (long long k = 0; k < g.entries; ++k)
        put_entry(w, g, k, entries[static_cast<size_t>(k)]);
    int block = 0, offset = 0;
    position_of(last_word, block, offset);
    w.set(g.d + 1, wrap_to_word(block));
    w.set(g.d + 2, wrap_to_word(offset));
    return status;
}

long long rws_block_directory_visits()
{
    return index_of_thread().visits();
}

namespace glyphlib::block {

bool only_entry_from(word_area w, const header_geometry &g, long long at)
{
    directory_index &index = index_of_thread();
    if (index.sync(w, g))
        return index.alone_from(at);
    index.visited(g.entries);
    long long listed = 0;
    for (long long k = 0; k < g.entries; ++k) {
        const long long e = entry_at(g, k);
        if (word_index(w.get(e + 1), w.get(e + 2)) >= at)
            ++listed;
    }
    return listed == 1;
}

} // namespace glyphlib::block
