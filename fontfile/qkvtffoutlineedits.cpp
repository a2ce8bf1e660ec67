// Outline edits through the glyph data library: the selection goes to the library as flags, the edit
// runs there, and the selection comes back from whatever the library's flags hold afterwards.
#include "fontfile/qkvtffoutline.h"

#include "framework/qkvtapplication.h"
#include "ff/qkvtff.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/edits/outline_edits.h"

#include <QPointF>
#include <QTransform>

namespace {

// Selection scopes.
constexpr qint32 scope_points = 1;
// Of the scopes 1 to 4 only scope_points acts on single points; removeSelected takes whole
// contours for the other three.
constexpr qint32 scope_all_contours = 4;

// Bit 0 of the transformation mode: a translation moves anchors with their handles.
constexpr int mode_move_anchors = 1;

// Scope 0 or 5, for example, makes removeSelected and appendSelectedContours return before they
// touch the library.
bool is_edit_scope(qint32 scope)
{
    return scope >= scope_points && scope <= scope_all_contours;
}

} // namespace

void QKVTffOutline::followSideBearing(double lsbBefore, float xMinBefore)
{
    // Keeps the distance between side bearing and XMin constant. With a bearing of 50 and XMin 40
    // before the edit, a new XMin of 25 gives 25 + 50 - 40 = 35. The header must be updated before
    // this call, or rwb_xmin may still give the old value. Character number and width are handed
    // back as they are.
    rwb_set_metrics(buffer, rwb_char_number(buffer), rwb_width(buffer),
                    static_cast<double>(rwb_xmin(buffer)) + lsbBefore - static_cast<double>(xMinBefore));
}

void QKVTffOutline::takeLibrarySelection()
{
    // The flags have to be read before the next line frees them. The mode tells selectFromFlags
    // whether they stand for contours or points; if there are none, the selection ends up empty.
    selectFromFlags(rwb_selection(buffer, RWB_SEL_GET), rwb_selection_mode(buffer));
    rwb_selection(buffer, RWB_SEL_FREE);
}

// Translations are left to the library, which can move anchors with their handles; any other
// matrix is applied here point by point. Nothing happens for an identity matrix, an empty
// selection or a buffer that does not allow moves.
void QKVTffOutline::transformSelectedPoints(const QTransform &matrix, int modeFlags)
{
    if (matrix.isIdentity() || selection.ranges.empty() || buffer == nullptr || !canMovePoints())
        return;
    // Both values must be taken before any point moves, since followSideBearing works from the
    // difference between old and new XMin.
    const double lsbBefore = rwb_lsb(buffer);
    const float xMinBefore = rwb_xmin(buffer);
    // Fills the member pointFlags as well, which the branch for other matrices reads directly. The
    // pointer leads into that vector and holds until the next selectedPointFlags call.
    int32_t *flags = selectedPointFlags();

    int status = 0;
    double dx = 0.0;
    double dy = 0.0;
    if (QKVTff::translationParts(matrix, &dx, &dy)) {
        if (rwb_set_selection(buffer, flags, RWB_SELECT_POINTS) == 0) {
            status = (modeFlags & mode_move_anchors)
                         ? rwb_shift_selected_anchors(buffer, static_cast<float>(dx), static_cast<float>(dy))
                         : rwb_shift_selected_points(buffer, static_cast<float>(dx), static_cast<float>(dy));
        }
    } else {
        float *px = rwb_x(buffer);
        float *py = rwb_y(buffer);
        // pointFlags has one entry per point of the buffer, so i is a valid index into both
        // coordinate arrays. Handles are mapped only if they are flagged themselves: scaling by 2
        // takes a flagged point (30, -10) to (60, -20) and leaves an unflagged neighbour in place.
        for (std::size_t i = 0; i < pointFlags.size(); ++i) {
            if (pointFlags[i] == 0)
                continue;
            const QPointF mapped = matrix.map(QPointF(px[i], py[i]));
            px[i] = static_cast<float>(mapped.x());
            py[i] = static_cast<float>(mapped.y());
        }
    }
    // The order matters: the header update makes XMin current, the subclass hook then sees the new
    // points, and the side bearing is set last from the new XMin.
    rwb_update_header(buffer, 0, 1);
    updateAfterEdit();
    followSideBearing(lsbBefore, xMinBefore);
    if (status != 0)
        QKVTApplication::message(tr("[ERROR] rwb_shift_selected_points() failed with error code %1").arg(status),
                                 true);
}

// Common frame of changePointLabel and insertPoint, which differ only in the library function they
// pass. The result is false only when the edit or the header update returned an error code. The
// failure text needs a %1 for that code.
bool QKVTffOutline::editAtPoint(int (*edit)(rwb_buffer *, float, float), float x, float y, const QString &failure)
{
    if (rwb_set_selection(buffer, selectedPointFlags(), RWB_SELECT_POINTS) != 0 || !isEditable())
        return true;
    const double lsbBefore = rwb_lsb(buffer);
    const float xMinBefore = rwb_xmin(buffer);
    int status = edit(buffer, x, y);
    // The header is updated only after a successful edit, and an error from the update is reported
    // with the edit's own text.
    if (status == 0)
        status = rwb_update_header(buffer, 0, 1);
    // An edit may change the number of points, so the old ranges could name different ones. The
    // library's flags replace them before updateAfterEdit runs, after a failed edit too.
    takeLibrarySelection();
    updateAfterEdit();
    followSideBearing(lsbBefore, xMinBefore);
    if (status != 0)
        QKVTApplication::message(failure.arg(status), true);
    return status == 0;
}

bool QKVTffOutline::changePointLabel(float x, float y)
{
    return editAtPoint(rwb_change_point_label, x, y, tr("[ERROR] Change point label failed with error code %1."));
}

bool QKVTffOutline::insertPoint(float x, float y)
{
    return editAtPoint(rwb_insert_point, x, y, tr("[ERROR] Insert point failed with error code %1."));
}

void QKVTffOutline::removeSelected()
{
    if (!is_edit_scope(selection.scope))
        return;
    // In the point scope only the selected points go; in the contour scopes one selected point is
    // enough to remove its whole contour.
    if (selection.scope == scope_points) {
        if (rwb_set_selection(buffer, selectedPointFlags(), RWB_SELECT_POINTS) != 0 || !isEditable())
            return;
        const int status = rwb_remove_selected_points(buffer);
        if (status != 0)
            QKVTApplication::message(
                tr("[ERROR] rwb_remove_selected_points() failed with error code %1.").arg(status), true);
    } else {
        if (rwb_set_selection(buffer, selectedContourFlags(), RWB_SELECT_CONTOURS) != 0 || !isEditable())
            return;
        const int status = rwb_remove_selected_contours(buffer);
        if (status != 0)
            QKVTApplication::message(
                tr("[ERROR] rwb_remove_selected_contours() failed with error code %1.").arg(status), true);
    }
    // Indexes from before the removal may now name other points, so the selection is taken anew
    // from the library, whether or not the removal succeeded.
    takeLibrarySelection();
    updateAfterEdit();
}

// Copies from other into this outline. The scope tested is that of other, because its selection
// decides which contours are taken; this outline keeps its own scope.
void QKVTffOutline::appendSelectedContours(QKVTffOutline &other)
{
    if (!is_edit_scope(other.selection.scope))
        return;
    // The target's old flags and mode are cleared first, so they cannot mix with what the append
    // leaves for takeLibrarySelection to read.
    rwb_selection(buffer, RWB_SEL_FREE);
    rwb_set_selection_mode(buffer, 0);
    if (!isEditable())
        return;
    (void)rwb_set_selection(other.buffer, other.selectedContourFlags(), RWB_SELECT_CONTOURS);
    const int status = rwb_append_selected_contours(buffer, other.buffer);
    if (status != 0)
        QKVTApplication::message(
            tr("[ERROR] rwb_append_selected_contours() failed with error code %1.").arg(status), true);
    takeLibrarySelection();
    updateAfterEdit();
}
