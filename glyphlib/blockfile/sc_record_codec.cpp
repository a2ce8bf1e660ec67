// The sc record codec: the byte stream is defined on word values (first byte in the high half),
// so bytes are packed and unpacked with shifts, whatever the machine's byte order.
#include "glyphlib/blockfile/sc_record_codec.h"

#include <algorithm>
#include <cmath>

#include "glyphlib/blockfile/block_font_file.h"
#include "glyphlib/blockfile/internal/block_layer_internal.h"
#include "glyphlib/blockfile/outline_record_codecs.h"
#include "glyphlib/blockfile/record_header_view.h"

using namespace glyphlib;
using namespace glyphlib::block;

namespace {

// Values below 128 take one byte; larger ones two, the first with its high bit set.
constexpr int one_byte_limit = 128;
// The two-byte form holds (b - 128) * 128 + c with b < 256 and c < 128.
constexpr int max_value = 16383;
// sc records are never scaled: a metric beyond one word would need a unit.
constexpr double word_range = 32767.0;
// The stream starts at point word 3 (index 2), behind the two length words.
constexpr long long first_stream_word = 3;
// Row table: entry 0 run words in use, entry 1 rows, then the row starts.
constexpr int row_table_head = 2;
constexpr int contour_head = 2;

class byte_writer {
public:
    explicit byte_writer(word_area words) : words_(words) {}

    [[nodiscard]] bool value(int v)
    {
        if (v < 0 || v > max_value)
            return false;
        // Room for the value is checked before it is written, against the word its first byte takes.
        if (!words_.holds(word_ - 1, 1))
            return false;
        if (v < one_byte_limit)
            return byte(v);
        return byte(v / one_byte_limit + one_byte_limit) && byte(v % one_byte_limit);
    }
    // Number (from 1) of the last word that holds a byte; 2 when none does.
    long long last_word() const { return high_ ? word_ - 1 : word_; }

private:
    [[nodiscard]] bool byte(int b)
    {
        if (!words_.holds(word_ - 1, 1))
            return false;
        const auto old = static_cast<uint16_t>(words_.get(word_ - 1));
        if (high_) {
            words_.set(word_ - 1, wrap_to_word(b << 8));
            high_ = false;
        } else {
            words_.set(word_ - 1, wrap_to_word((old & 0xFF00u) | static_cast<unsigned>(b)));
            high_ = true;
            ++word_;
        }
        return true;
    }

    word_area words_;
    long long word_ = first_stream_word;
    bool high_ = true;
};

class byte_reader {
public:
    byte_reader(word_area words, long long lp) : words_(words), lp_(lp) {}

    // No row starts in the low half of the last word: a writer leaves a lone 0 there.
    bool exhausted() const { return word_ > lp_ || (word_ == lp_ && !high_); }
    [[nodiscard]] bool value(int &v)
    {
        int b = 0;
        if (!byte(b))
            return false;
        if (b < one_byte_limit) {
            v = b;
            return true;
        }
        int c = 0;
        if (!byte(c))
            return false;
        v = (b - one_byte_limit) * one_byte_limit + c;
        return true;
    }

private:
    [[nodiscard]] bool byte(int &b)
    {
        if (word_ > lp_)
            return false;
        const auto w = static_cast<uint16_t>(words_.get(word_ - 1));
        if (high_) {
            b = w >> 8;
            high_ = false;
        } else {
            b = w & 0xFF;
            high_ = true;
            ++word_;
        }
        return true;
    }

    word_area words_;
    long long lp_;
    long long word_ = first_stream_word;
    bool high_ = true;
};

// Largest magnitude of the eight metrics, at least one word's range.
bool unit_above_one(const header_view &h)
{
    double m = word_range;
    for (long long i = 0; i < metric_count; ++i)
        m = std::fmax(m, std::fabs(static_cast<double>(h.get(h.at(off_first_metric + i)))));
    return !(m <= word_range);
}

struct run_store {
    rwb_word_view<int16_t> words;
    int capacity;
    // Word i counted from 1.
    bool holds(long long i) const { return i >= 1 && i <= capacity; }
    int16_t get(long long i) const { return holds(i) ? words.get(static_cast<int>(i - 1)) : 0; }
    void set(long long i, int16_t v) const
    {
        if (holds(i))
            words.set(static_cast<int>(i - 1), v);
    }
};

// Length of the row starting at word s, terminator excluded; -1 when it runs past the capacity.
long long row_length(const run_store &runs, long long s)
{
    for (long long i = s; runs.holds(i); ++i) {
        if (runs.get(i) == RWS_SC_ROW_END)
            return i - s;
    }
    return -1;
}

bool rows_equal(const run_store &runs, long long a, long long b)
{
    for (long long i = 0;; ++i) {
        if (!runs.holds(a + i) || !runs.holds(b + i))
            return false;
        const int16_t w = runs.get(a + i);
        if (w != runs.get(b + i))
            return false;
        if (w == RWS_SC_ROW_END)
            return true;
    }
}

[[nodiscard]] int encode(word_area pw, header_view h, word_area table, const run_store &runs,
                         rwb_word_view<int32_t> rows, bool without_repeats)
{
    if (!h.read_sections())
        return RWS_BLOCK_CAPACITY;
    if (unit_above_one(h))
        return RWS_BLOCK_SC_UNIT;
    if (!table.holds(0, contour_head) || !pw.holds(0, 2))
        return RWS_BLOCK_CAPACITY;
    const long long count = rows.get(1);
    if (count < 0 || count > static_cast<long long>(rows.size()) - row_table_head)
        return RWS_BLOCK_CAPACITY;
    byte_writer out(pw);
    auto start_of = [&](long long r) { return static_cast<long long>(rows.get(static_cast<int>(row_table_head + r))); };
    for (long long r = 0; r < count;) {
        const long long s = start_of(r);
        const long long n = row_length(runs, s);
        if (n < 0 || n % 2 != 0)
            return RWS_BLOCK_CAPACITY;
        long long repeats = 0;
        if (!without_repeats) {
            while (r + 1 + repeats < count && rows_equal(runs, s, start_of(r + 1 + repeats)))
                ++repeats;
        }
        long long previous = 1;
        for (long long i = 0; i < n; ++i) {
            const long long p = runs.get(s + i);
            const long long d = p - previous;
            // A position at or above the terminator would not read back as a position.
            if ((i > 0 && d <= 0) || p >= RWS_SC_ROW_END || !out.value(static_cast<int>(std::clamp<long long>(d, -1, max_value + 1))))
                return RWS_BLOCK_CAPACITY;
            previous = p;
        }
        if ((repeats > 0 || n == 0) && !out.value(static_cast<int>(std::min<long long>(repeats, max_value + 1))))
            return RWS_BLOCK_CAPACITY;
        if (!out.value(0))
            return RWS_BLOCK_CAPACITY;
        r += 1 + repeats;
    }
    const long long lp = out.last_word() < 2 ? 2 : out.last_word();
    put_pair(pw, 0, lp);
    put_pair(table, 0, contour_head);
    const long long length = lp + 2 + h.la + h.lb + contour_head;
    const long long hi = (length - 1) / block_words;
    h.set(RWB_H_LENGTH_HI, static_cast<double>(hi));
    h.set(RWB_H_LENGTH_LO, static_cast<double>(length - block_words * hi));
    return RWS_BLOCK_OK;
}

class row_builder {
public:
    row_builder(const run_store &runs, rwb_word_view<int32_t> rows) : runs_(runs), rows_(rows) {}

    [[nodiscard]] int begin_row()
    {
        if (!rows_.contains(static_cast<int>(std::min<long long>(row_table_head + count_, INT32_MAX))))
            return RWS_BLOCK_CAPACITY;
        rows_.set(static_cast<int>(row_table_head + count_), static_cast<int32_t>(next_));
        ++count_;
        return RWS_BLOCK_OK;
    }
    long long next() const { return next_; }
    [[nodiscard]] int put(int16_t w)
    {
        if (!runs_.holds(next_))
            return RWS_BLOCK_CAPACITY;
        runs_.set(next_++, w);
        return RWS_BLOCK_OK;
    }
    int16_t word(long long i) const { return runs_.get(i); }
    void finish() const
    {
        rows_.set(0, static_cast<int32_t>(next_ - 1));
        rows_.set(1, static_cast<int32_t>(count_));
    }

private:
    run_store runs_;
    rwb_word_view<int32_t> rows_;
    long long next_ = 1;
    long long count_ = 0;
};

// A position must stay a run position: the terminator and anything above it are not.
[[nodiscard]] int advance(long long &position, int value)
{
    position += value;
    return position < RWS_SC_ROW_END ? RWS_BLOCK_OK : RWS_BLOCK_READ_FAILED;
}

[[nodiscard]] int decode_row(byte_reader &in, row_builder &out)
{
    long long position = 1;
    if (const int s = out.begin_row(); s != 0)
        return s;
    const long long start = out.next();
    int first = 0, second = 0;
    if (!in.value(first) || !in.value(second))
        return RWS_BLOCK_READ_FAILED;
    if (second == 0) {
        if (const int s = out.put(RWS_SC_ROW_END); s != 0)
            return s;
        for (int i = 0; i < first; ++i) {
            if (const int s = out.begin_row(); s != 0)
                return s;
            if (const int s = out.put(RWS_SC_ROW_END); s != 0)
                return s;
        }
        return RWS_BLOCK_OK;
    }
    if (const int s = advance(position, first); s != 0)
        return s;
    if (const int s = out.put(static_cast<int16_t>(position)); s != 0)
        return s;
    if (const int s = advance(position, second); s != 0)
        return s;
    if (const int s = out.put(static_cast<int16_t>(position)); s != 0)
        return s;
    // Whether a value is a difference or the row's repeat count shows only at the closing 0 (an odd
    // number of values makes the last one a count), so each value waits for the next one before it
    // is taken as a position.
    long long values = 2;
    int pending = 0;
    for (;;) {
        int v = 0;
        if (!in.value(v))
            return RWS_BLOCK_READ_FAILED;
        if (v == 0)
            break;
        if (values > 2) {
            if (const int s = advance(position, pending); s != 0)
                return s;
            if (const int s = out.put(static_cast<int16_t>(position)); s != 0)
                return s;
        }
        pending = v;
        ++values;
    }
    if (values % 2 == 0) {
        if (values > 2) {
            if (const int s = advance(position, pending); s != 0)
                return s;
            if (const int s = out.put(static_cast<int16_t>(position)); s != 0)
                return s;
        }
        return out.put(RWS_SC_ROW_END);
    }
    // An odd count: the last value is the number of copies of the row that follow it.
    if (const int s = out.put(RWS_SC_ROW_END); s != 0)
        return s;
    const long long end = out.next();
    for (int copy = 0; copy < pending; ++copy) {
        if (const int s = out.begin_row(); s != 0)
            return s;
        for (long long i = start; i < end; ++i) {
            if (const int s = out.put(out.word(i)); s != 0)
                return s;
        }
    }
    return RWS_BLOCK_OK;
}

[[nodiscard]] int decode(word_area pw, header_view h, const run_store &runs, rwb_word_view<int32_t> rows)
{
    if (!h.read_sections())
        return RWS_BLOCK_READ_FAILED;
    if (h.whole(h.at(off_unit)) >= 2)
        return RWS_BLOCK_SC_UNIT;
    if (rows.size() < row_table_head)
        return RWS_BLOCK_CAPACITY;
    const long long lp = read_pair(pw, 0);
    if (lp < 2 || !pw.holds(0, lp))
        return RWS_BLOCK_READ_FAILED;
    byte_reader in(pw, lp);
    row_builder out(runs, rows);
    int status = RWS_BLOCK_OK;
    while (status == RWS_BLOCK_OK && !in.exhausted())
        status = decode_row(in, out);
    out.finish();
    return status;
}

} // namespace

int sc_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, rwb_word_view<int16_t> run_words, int run_capacity,
                    rwb_word_view<int32_t> row_table, int &status, bool without_repeats)
{
    const word_area pw(point_words, point_word_capacity);
    const run_store runs{run_words, std::clamp(run_capacity, 0, run_words.size())};
    if (direction == RWS_ENCODE)
        status = encode(pw, header_view(header), word_area(contours, contour_capacity), runs, row_table, without_repeats);
    else if (direction == RWS_DECODE)
        status = decode(pw, header_view(header), runs, row_table);
    else
        status = RWS_BLOCK_CAPACITY;
    return status;
}
