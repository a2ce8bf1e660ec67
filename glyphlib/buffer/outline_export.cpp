// Export of a buffer's outline into the two flat records an outside consumer reads.
#include <memory>
#include <new>

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/char_header.h"

namespace {

// The small record's block: the consumer expects eight bytes it may fill.
constexpr size_t small_block_bytes = 8;

} // namespace

// Frees what the records own and resets them to empty, so a second call finds nothing to free. The
// records themselves stay with the caller, and codes, x and y are not freed because they belong to
// the buffer.
void rwb_clear_export(outline_export_small *small, outline_export *outline)
{
    if (small != nullptr) {
        delete[] small->block;
        *small = outline_export_small{};
    }
    if (outline != nullptr) {
        delete[] outline->contour_ends;
        *outline = outline_export{};
    }
}

// The contents go first, since deleting a record does not free its arrays. The caller's pointers
// end up null.
void rwb_free_export(outline_export_small **small, outline_export **outline)
{
    rwb_clear_export(small != nullptr ? *small : nullptr, outline != nullptr ? *outline : nullptr);
    if (small != nullptr) {
        delete *small;
        *small = nullptr;
    }
    if (outline != nullptr) {
        delete *outline;
        *outline = nullptr;
    }
}

// Either record may be null and is then skipped. Old contents are overwritten without being freed,
// so a record filled before must go through rwb_clear_export first. A null buffer gives RWB_OK and
// empty records.
int rwb_fill_export(rwb_buffer *buffer, outline_export_small *small, outline_export *outline)
{
    if (small != nullptr)
        *small = outline_export_small{};
    if (outline != nullptr)
        *outline = outline_export{};
    if (buffer == nullptr)
        return RWB_OK;

    int number = 0, next = 0, type = 0, digs = 0, unit = 0;
    double width = 0, lsb = 0, cwidth = 0, rsb = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int status = rwb_char_header(buffer, 0, &number, &next, &type, &digs, &width, &lsb, &cwidth, &rsb, &xmin, &xmax,
                                 &ymin, &ymax, &unit);
    if (status == RWB_OK && small != nullptr) {
        small->block = new (std::nothrow) unsigned char[small_block_bytes]();
        if (small->block == nullptr)
            status = RWB_NO_MEMORY;
    }
    if (status == RWB_OK && outline != nullptr) {
        outline->number = number;
        outline->num_digs = digs;
        outline->width = static_cast<float>(width);
        outline->lsb = static_cast<float>(lsb);
        outline->xmin = static_cast<float>(xmin);
        outline->xmax = static_cast<float>(xmax);
        outline->ymin = static_cast<float>(ymin);
        outline->ymax = static_cast<float>(ymax);
        const int contours = rwb_num_contours(buffer);
        outline->num_contours = contours;
        if (contours > 0) {
            outline->contour_ends = new (std::nothrow) int32_t[static_cast<size_t>(contours)]();
            if (outline->contour_ends == nullptr)
                status = RWB_NO_MEMORY;
        }
        // Stores the index of each contour's last point: first = 4 and n = 3 give 6. A contour
        // with n = 0 has no last point, so it ends the loop with RWB_EMPTY_CONTOUR.
        for (int i = 0; status == RWB_OK && i < contours; ++i) {
            int first = 0, n = 0;
            (void)rwb_contour_entry(buffer, i, &first, &n);
            if (n == 0)
                status = RWB_EMPTY_CONTOUR;
            else
                outline->contour_ends[i] = first + n - 1;
        }
        const int points = glyphlib::usable_points(buffer);
        outline->point_count = points;
        // These point into the buffer's own arrays, so they are valid only while the buffer lives
        // and its arrays are not reallocated, as growing it may do.
        outline->codes = buffer->codes.data();
        outline->x = buffer->x.data();
        outline->y = buffer->y.data();
        outline->point_count2 = points;
    }
    // A failure can come after some fields or arrays are set; clearing both records frees these
    // and leaves no half-filled export.
    if (status != RWB_OK)
        rwb_clear_export(small, outline);
    return glyphlib::set_status(buffer, status);
}

// Allocates the requested records, fills them and hands them over only when everything succeeded;
// on failure the caller's pointers are null. The caller releases the records with rwb_free_export.
int rwb_export_outline(rwb_buffer *buffer, outline_export_small **small, outline_export **outline)
{
    if (small != nullptr)
        *small = nullptr;
    if (outline != nullptr)
        *outline = nullptr;
    std::unique_ptr<outline_export_small> s;
    std::unique_ptr<outline_export> o;
    // Without a buffer there is no status to set, so the code is only returned.
    const auto no_memory = [buffer] {
        return buffer != nullptr ? glyphlib::set_status(buffer, RWB_NO_MEMORY) : RWB_NO_MEMORY;
    };
    if (small != nullptr) {
        s.reset(new (std::nothrow) outline_export_small{});
        if (!s)
            return no_memory();
    }
    if (outline != nullptr) {
        o.reset(new (std::nothrow) outline_export{});
        if (!o)
            return no_memory();
    }
    // get() is null for a record that was not asked for, which rwb_fill_export skips.
    const int status = rwb_fill_export(buffer, s.get(), o.get());
    if (status != RWB_OK)
        return status; // the records (already cleared) go with the unique_ptrs
    if (small != nullptr)
        *small = s.release();
    if (outline != nullptr)
        *outline = o.release();
    return RWB_OK;
}
