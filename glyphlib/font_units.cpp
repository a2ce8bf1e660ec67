// The unit table: one slot per unit number, each free, holding a block font's file, or taken by a
// chunked font.
#include "glyphlib/font_units.h"

#include <array>
#include <utility>

namespace {

enum class unit_state { free, block_file, chunked };

struct unit_entry {
    unit_state state = unit_state::free;
    rws_unit_file file;
};

// The table is built on the first call, so it is ready whenever another function here first needs
// it.
std::array<unit_entry, RWS_UNIT_COUNT> &units()
{
    static std::array<unit_entry, RWS_UNIT_COUNT> table;
    return table;
}

} // namespace

void rws_init_units()
{
    for (int u = 0; u < RWS_UNIT_COUNT; ++u)
        rws_unit_release(u);
}

bool rws_unit_valid(int unit)
{
    return unit >= RWS_MIN_UNIT && unit <= RWS_MAX_UNIT;
}

bool rws_unit_taken(int unit)
{
    return rws_unit_valid(unit) && units()[static_cast<size_t>(unit)].state != unit_state::free;
}

// Finding reserves nothing: the unit stays free until rws_unit_attach or rws_unit_mark_chunked
// takes it.
int rws_find_unit(int unit)
{
    if (unit == 0) {
        // Searches downwards: with 99 and 98 taken, the answer is 97.
        for (int u = RWS_MAX_UNIT; u >= RWS_MIN_UNIT; --u) {
            if (!rws_unit_taken(u))
                return u;
        }
        return 0;
    }
    return rws_unit_valid(unit) && !rws_unit_taken(unit) ? unit : 0;
}

void rws_unit_attach(int unit, rws_unit_file file)
{
    if (!rws_unit_valid(unit))
        return;
    unit_entry &e = units()[static_cast<size_t>(unit)];
    // Moving over the old entry closes its file through the pointer's deleter.
    e.file = std::move(file);
    e.state = unit_state::block_file;
}

void rws_unit_mark_chunked(int unit)
{
    if (!rws_unit_valid(unit))
        return;
    unit_entry &e = units()[static_cast<size_t>(unit)];
    // An empty record replaces the old one, closing any file still held.
    e.file = rws_unit_file();
    e.state = unit_state::chunked;
}

rws_unit_file *rws_unit_open_file(int unit)
{
    if (!rws_unit_valid(unit))
        return nullptr;
    unit_entry &e = units()[static_cast<size_t>(unit)];
    // A unit attached with a null file counts as taken but has no file to give.
    if (e.state != unit_state::block_file || e.file.file == nullptr)
        return nullptr;
    // Points into the table: the unit keeps ownership, and a release closes the file behind it.
    return &e.file;
}

void rws_unit_release(int unit)
{
    // Unit 0 is accepted here, unlike in rws_unit_valid, so that rws_init_units can clear every
    // slot.
    if (unit < 0 || unit >= RWS_UNIT_COUNT)
        return;
    unit_entry &e = units()[static_cast<size_t>(unit)];
    e.file = rws_unit_file();
    e.state = unit_state::free;
}
