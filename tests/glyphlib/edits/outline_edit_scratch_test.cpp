// The scratch memory of the outline edits, counted through the global operator new of this test
// program: a few blocks at any contour length, and bytes in proportion to the outline. Many blocks
// of a long contour, each below the allocator's threshold for a block of its own, made every edit
// hand its scratch back to the system and fault it in again at the next: the time of a quadratic
// insertion grew 25 times for 8 times the contour, of a cubic anchor move 86 times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/edits/outline_edits.h"
#include "glyphlib/edits/point_moves.h"
#include "glyphlib/edits/point_removal.h"
#include "glyphlib/edits/quadratic_edits.h"

namespace {

struct allocations {
    bool counting = false;
    long blocks = 0;
    size_t bytes = 0;
};

allocations &counted()
{
    static allocations a;
    return a;
}

} // namespace

void *operator new(size_t n)
{
    allocations &a = counted();
    if (a.counting) {
        ++a.blocks;
        a.bytes += n;
    }
    if (void *p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}

namespace {

// The edit's scratch (the outline with its implied anchors explicit, its cubic form and the rebuilt
// outline in one block, and two lists of segment starts) and the contour table's two lists of one
// entry a contour.
constexpr long most_blocks = 5;
// The outline twice and its cubic form (10 bytes a point each, the cubic form half as long again on
// these circles) and a word a segment: about 40 bytes a point of the explicit outline.
constexpr size_t most_bytes_per_point = 48;

struct Outline {
    std::vector<int16_t> codes;
    std::vector<float> x, y;
};

constexpr double radius = 5000.0;
constexpr double two_pi = 6.283185307179586;

// A closed quadratic circle of n curves, its anchors explicit or implied (controls in a row).
Outline circle(int n, bool implied)
{
    Outline o{{RWB_START}, {static_cast<float>(radius)}, {0.0f}};
    const double control_radius = radius / std::cos(two_pi / n / 2);
    for (int i = 0; i < n; ++i) {
        const double a = two_pi * (i + 0.5) / n, e = two_pi * (i + 1) / n;
        o.codes.push_back(RWB_CONTROL);
        o.x.push_back(static_cast<float>(control_radius * std::cos(a)));
        o.y.push_back(static_cast<float>(control_radius * std::sin(a)));
        if (implied && i + 1 < n)
            continue;
        o.codes.push_back(RWB_ANCHOR);
        o.x.push_back(i + 1 == n ? static_cast<float>(radius) : static_cast<float>(radius * std::cos(e)));
        o.y.push_back(i + 1 == n ? 0.0f : static_cast<float>(radius * std::sin(e)));
    }
    return o;
}

TEST(QuadraticEditScratch, AFewBlocksInProportionToTheOutline)
{
    constexpr int base_curves = 100;
    for (const bool implied : {false, true}) {
        for (const int factor : {1, 4, 16}) {
            const int n = base_curves * factor;
            const Outline o = circle(n, implied);
            // The middle of curve n/3, on the circle.
            const double a = two_pi * (n / 3 + 0.5) / n;
            const auto px = static_cast<float>(radius * std::cos(a)), py = static_cast<float>(radius * std::sin(a));
            for (const bool insert : {true, false}) {
                const int count = static_cast<int>(o.codes.size());
                const int explicit_points = quadratic_edit_room(count, o.codes.data(), o.x.data(), o.y.data(), 0);
                const int capacity = explicit_points + 8;
                std::vector<int16_t> codes(o.codes), table(static_cast<size_t>(capacity) * 4 + 64);
                std::vector<float> x(o.x), y(o.y);
                codes.resize(static_cast<size_t>(capacity));
                x.resize(static_cast<size_t>(capacity));
                y.resize(static_cast<size_t>(capacity));
                int edited = count;
                auto edit = insert ? outline_insert_point : outline_change_label;
                allocations &c = counted();
                c = allocations{};
                c.counting = true;
                const int result = edit(RWB_KIND_QQ, edited, codes.data(), x.data(), y.data(), capacity,
                                        table.data(), static_cast<int>(table.size()), px, py);
                c.counting = false;
                const char *what = insert ? "insertion" : "label change";
                ASSERT_EQ(0, result) << what;
                EXPECT_EQ(explicit_points + (insert ? 2 : -1), edited) << what;
                EXPECT_LE(c.blocks, most_blocks) << what << " on " << count << " points, implied " << implied;
                EXPECT_LE(c.bytes, most_bytes_per_point * static_cast<size_t>(explicit_points))
                    << what << " on " << count << " points, implied " << implied;
            }
        }
    }
}

// Every other edit kind. An edit's own scratch is one block; the rest are a contour table of the
// edit's own (when the caller's cannot list the contours) and the two lists of one entry a contour
// that each build of the contour table takes, up to four builds in a removal.
constexpr long most_edit_blocks = 10;
// The largest scratch, a cubic removal's: its output at twice the outline (10 bytes a point each),
// a contour's kept points and their order (4 bytes each) and a copy of one contour (10 bytes).
constexpr size_t most_edit_bytes_per_point = 48;

// A cubic circle of n segments about (cx, cy), its controls on the tangents.
void cubic_circle(Outline &o, int n, double cx, double cy, double r, int16_t anchor)
{
    const double step = two_pi / n;
    const double handle = r * 4.0 / 3.0 * std::tan(step / 4);
    auto put = [&o](int16_t code, double px, double py) {
        o.codes.push_back(code);
        o.x.push_back(static_cast<float>(px));
        o.y.push_back(static_cast<float>(py));
    };
    for (int i = 0; i <= n; ++i) {
        const double a = step * (i == n ? 0 : i);
        if (i > 0) {
            const double p = step * (i - 1);
            put(RWB_CONTROL, cx + r * std::cos(p) - handle * std::sin(p), cy + r * std::sin(p) + handle * std::cos(p));
            put(RWB_CONTROL, cx + r * std::cos(a) + handle * std::sin(a), cy + r * std::sin(a) - handle * std::cos(a));
        }
        put(i == 0 ? RWB_START : anchor, cx + r * std::cos(a), cy + r * std::sin(a));
    }
}

// One long contour, or as many points in contours of four segments (a row of small circles).
Outline cubic_outline(int segments, bool many_contours)
{
    Outline o;
    if (!many_contours) {
        cubic_circle(o, segments, 0, 0, radius, RWB_SOFT_ANCHOR);
        return o;
    }
    for (int c = 0; c < segments / 4; ++c)
        cubic_circle(o, 4, 100.0 * c, 0, 40.0, RWB_SOFT_ANCHOR);
    return o;
}

Outline quadratic_outline(int curves, bool many_contours)
{
    if (!many_contours)
        return circle(curves, false);
    Outline o;
    for (int c = 0; c < curves / 4; ++c) {
        const Outline small = circle(4, false);
        for (size_t i = 0; i < small.codes.size(); ++i) {
            o.codes.push_back(small.codes[i]);
            o.x.push_back(small.x[i] / 100.0f + 100.0f * c);
            o.y.push_back(small.y[i] / 100.0f);
        }
    }
    return o;
}

enum class edit_kind { insert, label, remove, move_controls, move_all, move_anchors, move_one_anchor, reverse };

struct edit_case {
    const char *name;
    int kind;
    edit_kind edit;
};

// The arrays of an edit with room to grow, a contour table that lists every contour and the flags.
struct edit_arrays {
    int count = 0, capacity = 0;
    std::vector<int16_t> codes, table;
    std::vector<float> x, y;
    std::vector<int32_t> selection;
};

edit_arrays arrays_of(const Outline &o)
{
    edit_arrays a;
    a.count = static_cast<int>(o.codes.size());
    a.capacity = 2 * a.count + 16;
    a.codes = o.codes;
    a.x = o.x;
    a.y = o.y;
    a.codes.resize(static_cast<size_t>(a.capacity));
    a.x.resize(static_cast<size_t>(a.capacity));
    a.y.resize(static_cast<size_t>(a.capacity));
    a.table.assign(static_cast<size_t>(a.capacity) * 8 + 64, 0);
    a.selection.assign(static_cast<size_t>(a.capacity), 0);
    int status = 0;
    (void)contour_table_build(a.codes.data(), a.x.data(), a.y.data(), a.count, a.table.data(),
                              static_cast<int>(a.table.size()), status);
    return a;
}

// The anchor a third of the way along the points, and (for many contours) one in every contour.
void select_for(edit_arrays &a, edit_kind edit, bool many_contours)
{
    const int third = a.count / 3;
    int anchor = third;
    while (anchor < a.count && a.codes[static_cast<size_t>(anchor)] == RWB_CONTROL)
        ++anchor;
    for (int i = 0; i < a.count; ++i) {
        const int16_t code = a.codes[static_cast<size_t>(i)];
        bool on = false;
        switch (edit) {
        case edit_kind::remove: on = many_contours ? code == RWB_SOFT_ANCHOR || code == RWB_ANCHOR : i == anchor; break;
        case edit_kind::move_controls: on = code == RWB_CONTROL; break;
        case edit_kind::move_all: on = true; break;
        case edit_kind::move_anchors: on = code != RWB_CONTROL; break;
        case edit_kind::reverse: on = true; break;
        default: break;
        }
        a.selection[static_cast<size_t>(i)] = on ? 1 : 0;
    }
    if (edit == edit_kind::remove && many_contours) {
        // One anchor of each contour: the first after its start.
        bool taken = false;
        for (int i = 0; i < a.count; ++i) {
            const int16_t code = a.codes[static_cast<size_t>(i)];
            if (code == RWB_START)
                taken = false;
            if (a.selection[static_cast<size_t>(i)] != 0 && !taken)
                taken = true;
            else
                a.selection[static_cast<size_t>(i)] = 0;
        }
    }
}

int run_edit(edit_arrays &a, int kind, edit_kind edit)
{
    const int table_words = static_cast<int>(a.table.size());
    const int third = a.count / 3;
    int anchor = third;
    while (anchor < a.count && a.codes[static_cast<size_t>(anchor)] == RWB_CONTROL)
        ++anchor;
    // The middle of the segment after that anchor, on the outline's curve (near enough to it).
    const float px = (a.x[static_cast<size_t>(anchor)] + a.x[static_cast<size_t>(anchor) + 2]) / 2;
    const float py = (a.y[static_cast<size_t>(anchor)] + a.y[static_cast<size_t>(anchor) + 2]) / 2;
    switch (edit) {
    case edit_kind::insert:
        return outline_insert_point(kind, a.count, a.codes.data(), a.x.data(), a.y.data(), a.capacity, a.table.data(),
                                    table_words, px, py);
    case edit_kind::label:
        return outline_change_label(kind, a.count, a.codes.data(), a.x.data(), a.y.data(), a.capacity, a.table.data(),
                                    table_words, a.x[static_cast<size_t>(anchor)], a.y[static_cast<size_t>(anchor)]);
    case edit_kind::remove:
        return outline_remove_points(kind, a.count, a.codes.data(), a.x.data(), a.y.data(), a.capacity, a.table.data(),
                                     table_words, a.selection.data());
    case edit_kind::move_controls:
    case edit_kind::move_all:
        return outline_shift_points(kind, a.count, a.codes.data(), a.x.data(), a.y.data(), a.capacity, 7.25f, -4.5f,
                                    a.table.data(), table_words, a.selection.data());
    case edit_kind::move_anchors:
        return outline_shift_anchors(kind, a.count, a.codes.data(), a.x.data(), a.y.data(), a.capacity, 7.25f, -4.5f,
                                     a.table.data(), table_words, a.selection.data());
    case edit_kind::move_one_anchor:
        return outline_shift_anchor(kind, a.count, a.codes.data(), a.x.data(), a.y.data(), a.capacity, 7.25f, -4.5f,
                                    a.table.data(), table_words, anchor);
    case edit_kind::reverse:
        return outline_set_directions(kind, a.codes.data(), a.x.data(), a.y.data(), a.table.data(), table_words,
                                      a.selection.data(), 0);
    }
    return 1;
}

TEST(OutlineEditScratch, EveryEditKindTakesAFewBlocksAtAnyLength)
{
    const edit_case cases[] = {
        {"cubic insertion", RWB_KIND_BE, edit_kind::insert},
        {"cubic label change", RWB_KIND_BE, edit_kind::label},
        {"cubic removal", RWB_KIND_BE, edit_kind::remove},
        {"cubic move of every control", RWB_KIND_BE, edit_kind::move_controls},
        {"cubic move of every point", RWB_KIND_BE, edit_kind::move_all},
        {"cubic move of every anchor", RWB_KIND_BE, edit_kind::move_anchors},
        {"cubic move of one anchor", RWB_KIND_BE, edit_kind::move_one_anchor},
        {"cubic reversal", RWB_KIND_BE, edit_kind::reverse},
        {"quadratic removal", RWB_KIND_QQ, edit_kind::remove},
        {"quadratic move of every point", RWB_KIND_QQ, edit_kind::move_all},
        {"quadratic move of every anchor", RWB_KIND_QQ, edit_kind::move_anchors},
        {"quadratic move of one anchor", RWB_KIND_QQ, edit_kind::move_one_anchor},
        {"quadratic reversal", RWB_KIND_QQ, edit_kind::reverse},
    };
    constexpr int base_segments = 256;
    for (const edit_case &c : cases) {
        for (const bool many_contours : {false, true}) {
            long blocks_at_base = -1;
            for (const int factor : {1, 4, 16}) {
                const int n = base_segments * factor;
                const Outline o = c.kind == RWB_KIND_BE ? cubic_outline(n, many_contours)
                                                        : quadratic_outline(n, many_contours);
                edit_arrays a = arrays_of(o);
                select_for(a, c.edit, many_contours);
                const int points = a.count;
                allocations &counter = counted();
                counter = allocations{};
                counter.counting = true;
                const int result = run_edit(a, c.kind, c.edit);
                counter.counting = false;
                const std::string what = std::string(c.name) + (many_contours ? " on many contours" : " on one") +
                                         " of " + std::to_string(points) + " points";
                EXPECT_EQ(0, result) << what;
                EXPECT_LE(counter.blocks, most_edit_blocks) << what;
                // As many blocks at every length: none grows with the outline in steps.
                if (blocks_at_base < 0)
                    blocks_at_base = counter.blocks;
                EXPECT_EQ(blocks_at_base, counter.blocks) << what;
                EXPECT_LE(counter.bytes, most_edit_bytes_per_point * static_cast<size_t>(points)) << what;
            }
        }
    }
}

} // namespace
