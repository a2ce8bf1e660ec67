// The one walk over the contours a contour table lists, for the outline routines that work contour
// by contour, with the one rule for a table that is out of step with its points.
#pragma once

#include "glyphlib/buffer/contour_table.h"

#include <cstdint>
#include <new>
#include <vector>

#include "glyphlib/buffer/char_buffer.h"

namespace glyphlib {

struct contour_span {
    int number = 0;
    int direction = 0;
    int order = 0;
    // One-based, as the table holds them.
    int first = 0;
    int last = 0;
};

// Calls visit for each listed contour in order; visit returns false to end the walk. A contour that
// reaches past point_count ends it too. point_count is read again for every contour, and the table
// entry of every contour when it is reached, so a visit may add points and rebuild the table.
template <typename Visit>
void contour_walk(const int16_t *table, const int &point_count, Visit &&visit)
{
    const int contours = contour_count(table);
    for (int k = 1; k <= contours; ++k) {
        contour_span span;
        span.number = k;
        int status = 0;
        (void)contour_get(table, k, span.direction, span.order, span.first, span.last, status);
        if (status != 0 || span.last > point_count)
            return;
        if (!visit(span))
            return;
    }
}

// Whether the table describes the n points: one entry per start point, and together the entries
// reach the last point.
inline bool table_lists_every_contour(const int16_t *codes, int n, const int16_t *table)
{
    if (codes == nullptr || table == nullptr)
        return false;
    int starts = 0, first_start = -1;
    for (int i = 0; i < n; ++i) {
        if (codes[i] == RWB_START) {
            ++starts;
            if (first_start < 0)
                first_start = i;
        }
    }
    const int listed = contour_count(table);
    if (listed != starts)
        return false;
    long long covered = 0;
    for (int c = 0; c < listed; ++c)
        covered += static_cast<uint16_t>(table[contour_table_length_words + contour_entry_words * c +
                                               contour_entry_points]);
    return starts == 0 || covered == n - first_start;
}

// The contour table an edit reads and writes: the caller's own when it lists every contour of the
// points (built afresh when it is out of step), else one of the size the points need, so that a
// glyph with more contours than the caller's table holds is edited whole. usable() is false only
// when no table can list the points (a contour of more than 65535 points); the edit is then refused.
// After the edit, finish() builds the caller's table of the points as they are.
class edit_table {
public:
    edit_table(const int16_t *codes, const float *x, const float *y, int n, int16_t *table, int capacity)
        : caller_(table), caller_capacity_(capacity)
    {
        if (table_lists_every_contour(codes, n, table) && table_fits(table, capacity)) {
            usable_ = true;
            return;
        }
        int status = 0;
        if (table != nullptr && capacity >= contour_table_length_words) {
            (void)contour_table_build(codes, x, y, n, table, capacity, status);
            if (status == 0) {
                usable_ = true;
                return;
            }
        }
        int starts = 0;
        for (int i = 0; codes != nullptr && i < n; ++i)
            starts += codes[i] == RWB_START ? 1 : 0;
        try {
            own_.assign(static_cast<size_t>(contour_table_length_words + contour_entry_words * (starts + 1)), 0);
        } catch (const std::bad_alloc &) {
            return;
        }
        (void)contour_table_build(codes, x, y, n, own_.data(), capacity_of_own(), status);
        usable_ = status == 0;
    }

    bool usable() const { return usable_; }
    int16_t *words() { return own_.empty() ? caller_ : own_.data(); }
    int capacity() const { return own_.empty() ? caller_capacity_ : capacity_of_own(); }

    void finish(const int16_t *codes, const float *x, const float *y, int n)
    {
        if (own_.empty() || caller_ == nullptr)
            return;
        int status = 0;
        (void)contour_table_build(codes, x, y, n, caller_, caller_capacity_, status);
    }

private:
    static bool table_fits(const int16_t *table, int capacity)
    {
        return contour_table_length_words + contour_entry_words * contour_count(table) <= capacity;
    }
    int capacity_of_own() const { return static_cast<int>(own_.size()); }

    int16_t *caller_;
    int caller_capacity_;
    std::vector<int16_t> own_;
    bool usable_ = false;
};

} // namespace glyphlib
