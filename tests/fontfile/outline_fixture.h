// Outlines for the tests written as readable point lists ("S0,0 A0,100 C50,100 ..."; S contour start,
// A anchor, C control point, T soft anchor, ? a code the outlines do not know), a view that maps font
// units one to one with y flipped, and the capture of messages (without an application object of the
// program's class they go to the standard output).
#pragma once

#include "fontfile/qkvtffbezieroutline.h"
#include "fontfile/qkvtffviewtransform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PointList {
    std::vector<int16_t> codes;
    std::vector<float> x;
    std::vector<float> y;
};

PointList parsePoints(const std::string &text);

std::unique_ptr<QKVTffBezierOutline> bezierOutline(const std::string &text, double width = 500.0,
                                                   double lsb = 0.0);

// Device x = font x, device y = originY - font y.
QKVTffViewTransform flippedView(double originY = 1000.0);

std::string messagesOf(const std::function<void()> &action);

// Point i of the outline's buffer.
float pointX(const QKVTffOutline &outline, int i);
float pointY(const QKVTffOutline &outline, int i);

std::vector<std::pair<quint32, quint32>> rangesOf(const kvtselection<quint32> &selection);
