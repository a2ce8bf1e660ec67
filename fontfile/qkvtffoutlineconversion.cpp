// Conversion of a quadratic-spline outline into the cubic Bezier form it is drawn from.
#include "fontfile/qkvtffoutline.h"

#include "framework/qkvtapplication.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/conversion/quadratic_conversion.h"

void QKVTffOutline::updateQuadraticBezierData()
{
    // The conversion works in place: converting buffer itself would lose the spline being edited.
    if (drawingBuffer == nullptr || drawingBuffer == buffer)
        drawingBuffer = rwb_new();
    int status = drawingBuffer == nullptr ? RWB_NO_MEMORY : rwb_copy(drawingBuffer, buffer);
    if (status == 0)
        status = rwb_qq_to_be(drawingBuffer, rwb_body_size(buffer, 2048));
    if (status != 0)
        QKVTApplication::message(tr("[ERROR] update bezier data failed."), true);
}
