// Main node of a font file: named by the font's format identifier, it holds the font header and the
// character list of the open font.
#pragma once

#include "ff/qkvtffnode.h"

struct rws_font;

class QKVTffTVMainNode : public QKVTffNode
{
    Q_OBJECT

public:
    QKVTffTVMainNode(rws_font *font, QKVTffNode *parent, const char *name, int access);

    void load() override;
    void store() override;

    void setFontHandle(rws_font *font);
    rws_font *fontHandle() const { return font_; }

private:
    // Owned by the font file.
    rws_font *font_ = nullptr;
};
