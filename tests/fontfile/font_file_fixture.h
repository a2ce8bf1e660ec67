// Fonts for the font-file tests, made through the glyph data library in a scratch directory: be and
// tv fonts with an empty glyph (32), a two-contour glyph (65) and a triangle (70), and an ib font.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "fontfile/qkvtfftv.h"

class FontFileTest : public ::testing::Test
{
protected:
    void SetUp() override;

    QString path(const QString &name) const { return dir_.filePath(name); }
    // Opens a font file of the scratch directory; access 3 reads and writes.
    std::unique_ptr<QKVTffTV> open(const QString &name, int access = 3) const;

    QString be_;
    QString tv_;
    QString ib_;

private:
    QTemporaryDir dir_;
};

// Font-wide values the block fonts are made with.
constexpr int fixture_body_size = 1000;
constexpr int fixture_cap_height = 700;
constexpr int fixture_base_distance = 200;
constexpr double fixture_italic_angle = -12.5;
