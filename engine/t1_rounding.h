// The engine's one rounding rule, used where a coordinate or width becomes an integer: the nearest
// integer with halves upward (2.5 gives 3, -2.5 gives -2).
#pragma once

#include <cmath>

inline double t1_round_half_up(double v)
{
    double r = std::floor(v);
    if (v - r >= 0.5) r += 1.0;
    return r;
}
