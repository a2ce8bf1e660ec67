// The paint of a glyph object: the frame around one paint and the order of its layers. It calls
// down into the glyph layers and the drawing elements, which never call back into it.
#include "fontfile/qkvtffcharacter.h"

#include "framework/qkvtapplication.h"

#include <QPainter>

#include <cstddef>

void QKVTffCharacter::paint(QPainter *painter, const QPalette &newPalette, QPixmap *background)
{
    // A painter that is not active (a null pixmap, an empty paint rectangle) has nothing to draw on.
    if (painter == nullptr || !painter->isActive())
        return;
    QKVTApplication::hideGuiMessages();
    painter->save();
    paintFont_ = painter->font();
    view.painter = painter;
    view.updateDeviceMetrics();
    palette = newPalette;
    const QPainter::RenderHints hints = painter->renderHints();

    ensureOutline();
    const QKVTffCharColors::ShowFlags flags = colors.flags();
    switch (state) {
    case GlyphShown:
        if (flags.testFlag(QKVTffCharColors::ShowFilledGlyph)) {
            painter->setRenderHint(QPainter::Antialiasing, flags.testFlag(QKVTffCharColors::AntialiasFilledGlyph));
            drawFilledGlyph(painter);
            painter->setRenderHint(QPainter::Antialiasing, false);
        } else {
            if (flags.testFlag(QKVTffCharColors::ShowImage))
                drawImageLayer(painter, background);
            if (flags.testFlag(QKVTffCharColors::ShowOutline))
                drawOutline(painter);
        }
        DrawCharBox(painter);
        if (flags.testFlag(QKVTffCharColors::ShowInfoText))
            drawInfoText(painter);
        if (flags.testFlag(QKVTffCharColors::ShowPoints))
            drawPoints(painter);
        if (flags.testFlag(QKVTffCharColors::ShowPointNumbers))
            drawPointNumbers(painter);
        if (flags.testFlag(QKVTffCharColors::ShowAuxPoints)) {
            drawAuxPointSymbols(painter);
            drawAuxPointNumbers(painter);
        }
        painter->setRenderHint(QPainter::Antialiasing, true);
        drawSelectionLayer(painter);
        painter->setRenderHint(QPainter::Antialiasing, false);
        break;
    case NoFont:
    case NoGlyph:
        drawStateText(painter, stateTexts[static_cast<std::size_t>(state - 1)]);
        break;
    case GlyphNotInFont:
    case GlyphFailed:
        drawStateText(painter,
                      stateTexts[static_cast<std::size_t>(state - 1)].arg(QString::number(static_cast<quint32>(code))));
        break;
    default:
        break;
    }

    view.painter = nullptr;
    view.updateDeviceMetrics();
    painter->setRenderHint(QPainter::Antialiasing, hints.testFlag(QPainter::Antialiasing));
    painter->setRenderHint(QPainter::TextAntialiasing, hints.testFlag(QPainter::TextAntialiasing));
    painter->restore();
    QKVTApplication::showGuiMessages();
}
