// Readable outline fixtures, the test view and message capture.
#include "tests/fontfile/outline_fixture.h"

#include "glyphlib/buffer/char_buffer.h"

#include <gtest/gtest.h>

#include <sstream>

// Turns readable text into points and outlines, and reads outlines, selections and printed
// messages back in forms that tests can compare. parsePoints splits the text at white space and
// takes the first letter as the point code, so "C50,100" gives code 14 at (50, 100) and an empty
// text gives no points. bezierOutline builds its outline from that list.
PointList parsePoints(const std::string &text)
{
    PointList points;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        int16_t code = 0;
        switch (token[0]) {
        case 'S': code = 12; break;
        case 'A': code = 13; break;
        case 'C': code = 14; break;
        case 'T': code = 15; break;
        default: code = 99; break;
        }
        const std::size_t comma = token.find(',');
        points.codes.push_back(code);
        // The length is comma - 1 because x starts behind the letter: in "C50,100" the comma is at
        // 3, so two characters are taken.
        points.x.push_back(std::stof(token.substr(1, comma - 1)));
        points.y.push_back(std::stof(token.substr(comma + 1)));
    }
    return points;
}

std::unique_ptr<QKVTffBezierOutline> bezierOutline(const std::string &text, double width, double lsb)
{
    const PointList p = parsePoints(text);
    auto outline = std::make_unique<QKVTffBezierOutline>(static_cast<int>(p.codes.size()), p.x.data(), p.y.data(),
                                                         p.codes.data(), width, lsb, 1000);
    outline->buffer->number = 65;
    return outline;
}

QKVTffViewTransform flippedView(double originY)
{
    QKVTffViewTransform view;
    view.sx = 1000.0;
    view.sy = -1000.0;
    // Units equal to the scale make one font unit one device unit. With originY 1000, font y 100
    // appears at device y 900.
    view.unitsX = view.unitsY = 1000.0;
    view.oy = originY;
    // Comes after the scales are set, since sy is negative here.
    view.updateSigns();
    return view;
}

std::string messagesOf(const std::function<void()> &action)
{
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
}

float pointX(const QKVTffOutline &outline, int i)
{
    return rwb_x(outline.buffer)[i];
}

float pointY(const QKVTffOutline &outline, int i)
{
    return rwb_y(outline.buffer)[i];
}

std::vector<std::pair<quint32, quint32>> rangesOf(const kvtselection<quint32> &selection)
{
    return {selection.ranges.begin(), selection.ranges.end()};
}
