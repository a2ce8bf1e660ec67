// Reads one Type 1 font for a comparison: the steps every reader of a whole font takes, in one place.
#include "engine/t1_font_reader.h"

#include "engine/internal/prefault.h"
#include "engine/zeroed_array.h"
#include "engine/t1_charstring.h"
#include "engine/t1_private_parser.h"

#include <new>

struct t1_point_store {
    zeroed_array<t1_point> points;
};

void t1_point_store_release::operator()(t1_point_store *store) const noexcept
{
    delete store;
}

t1_read_result t1_read_font(const t1_source &source, t1_comparison_font &out)
{
    if (t1_load_file(source, out.data, out.length) != t1_load_ok)
        return t1_read_result::not_loaded;
    // The clear text is searched as NUL-terminated text.
    if (out.length > 0)
        out.data[out.length - 1] = '\0';
    if (t1_parse_private(out.data.get(), out.length, out.font) != 0)
        return t1_read_result::not_decrypted;
    try {
        // Every entry is written now: its pages come in one call, not one fault each.
        out.stems.reserve(out.font.subrs.size());
        prefault_block(out.stems.data(), out.font.subrs.size() * sizeof(t1_subr_stems));
        out.stems.resize(out.font.subrs.size());
        for (size_t i = 0; i < out.font.subrs.size(); ++i) {
            const t1_subr &subr = out.font.subrs[i];
            out.stems[i].number = subr.number;
            CollectStems(subr.data, subr.length, out.stems[i]);
        }
        out.point_store.reset(new t1_point_store{zeroed_array<t1_point>(t1_point_store_size)});
    } catch (const std::bad_alloc &) {
        return t1_read_result::no_memory;
    }
    out.font.points = out.point_store->points.data();
    out.font.point_capacity = t1_point_store_size;
    return t1_read_result::read;
}
