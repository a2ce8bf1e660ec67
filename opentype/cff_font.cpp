// Defaults of the CFF records and the metrics callbacks, which measure a glyph's advance and the
// bounds of its outline while the reader runs it.
#include "opentype/cff_font.h"
#include "opentype/cff_top_fields.h"

#include <algorithm>
#include <cmath>

namespace {

// The metrics handlers need direct_ctx to point to a glyph_metrics record; the cast cannot check
// it.
glyph_metrics *metrics_of(glyph_callbacks *cb) { return static_cast<glyph_metrics *>(cb->direct_ctx); }

void extend(glyph_metrics &m, double x, double y)
{
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    // The first point sets all four edges. Merged with the initial zeros instead, a glyph spanning
    // x 100 to 300 would get left = 0.
    if (!m.has_point) {
        m.left = m.right = fx;
        m.bottom = m.top = fy;
        m.has_point = true;
        return;
    }
    m.left = std::min(m.left, fx);
    m.right = std::max(m.right, fx);
    m.bottom = std::min(m.bottom, fy);
    m.top = std::max(m.top, fy);
}

double bezier(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

// Parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
int extrema(double p0, double p1, double p2, double p3, std::array<double, 2> &t)
{
    // Derivative / 3: a t^2 + b t + c.
    const double a = -p0 + 3.0 * p1 - 3.0 * p2 + p3;
    // For 0, 100, 100, 0 this gives a = 0, b = -200 and c = 100, so the linear case below yields t
    // = 0.5, where the curve reaches 75 although its control points lie at 100.
    const double b = 2.0 * (p0 - 2.0 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    auto keep = [&](double v) {
        // The ends t = 0 and t = 1 are left out because the curve's start and end points are put
        // into the bounds anyway.
        if (v > 0.0 && v < 1.0 && n < 2)
            t[static_cast<std::size_t>(n++)] = v;
    };
    constexpr double flat = 1e-12;  // below this the derivative is taken as linear
    if (std::fabs(a) < flat) {
        if (std::fabs(b) >= flat)
            keep(-c / b);
        // With b flat as well the derivative is constant, so there is no turning point and n is
        // still 0.
        return n;
    }
    const double d = b * b - 4.0 * a * c;
    if (d < 0.0)
        return 0;
    const double r = std::sqrt(d);
    keep((-b + r) / (2.0 * a));
    keep((-b - r) / (2.0 * a));
    return n;
}

// Expects the start point to be in the bounds already, from the move or segment before. It adds
// the end point and the points where x or y turns; these all lie on the curve, so none can make
// the box too large.
void curve_bounds(glyph_metrics &m, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double x0 = m.current_x;
    const double y0 = m.current_y;
    extend(m, x3, y3);
    std::array<double, 2> t{};
    int n = extrema(x0, x1, x2, x3, t);
    for (int i = 0; i < n; ++i)
        extend(m, bezier(x0, x1, x2, x3, t[static_cast<std::size_t>(i)]),
               bezier(y0, y1, y2, y3, t[static_cast<std::size_t>(i)]));
    n = extrema(y0, y1, y2, y3, t);
    for (int i = 0; i < n; ++i)
        extend(m, bezier(x0, x1, x2, x3, t[static_cast<std::size_t>(i)]),
               bezier(y0, y1, y2, y3, t[static_cast<std::size_t>(i)]));
    // The next segment starts here; metrics_flex depends on this between its two curves.
    m.current_x = x3;
    m.current_y = y3;
}

int metrics_beg(glyph_callbacks *cb, glyph_info *info)
{
    cb->info = info;
    glyph_metrics *m = metrics_of(cb);
    // The flags are carried over the reset; everything else starts afresh, so one record can serve
    // glyph after glyph. A glyph without points keeps bounds of 0.
    const int32_t flags = m->flags;
    *m = glyph_metrics{};
    m->flags = flags;
    return glyph_continue;
}

void metrics_width(glyph_callbacks *cb, float advance) { metrics_of(cb)->advance = advance; }

// Serves both move and line, so a move counts towards the bounds even if nothing is drawn from it.
void metrics_point(glyph_callbacks *cb, float x, float y)
{
    glyph_metrics *m = metrics_of(cb);
    extend(*m, x, y);
    m->current_x = x;
    m->current_y = y;
}

void metrics_curve(glyph_callbacks *cb, float x1, float y1, float x2, float y2, float x3, float y3)
{
    curve_bounds(*metrics_of(cb), x1, y1, x2, y2, x3, y3);
}

void metrics_flex(glyph_callbacks *cb, float, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                  float y4, float x5, float y5, float x6, float y6)
{
    glyph_metrics *m = metrics_of(cb);
    curve_bounds(*m, x1, y1, x2, y2, x3, y3);
    curve_bounds(*m, x4, y4, x5, y5, x6, y6);
}

glyph_callbacks make_metrics_callbacks()
{
    // Handlers not set here stay null and are skipped. The context stays null too, for the caller
    // to fill in.
    glyph_callbacks cb;
    cb.beg = metrics_beg;
    cb.width = metrics_width;
    cb.move = metrics_point;
    cb.line = metrics_point;
    cb.curve = metrics_curve;
    cb.flex = metrics_flex;
    return cb;
}

}  // namespace

cff_top_dict::cff_top_dict()
{
    // Runs after the member initialisers, so the table's defaults replace their zeros. The kind is
    // tested first because only number fields use this member pointer.
    for (const cff_top_field &field : cff_top_fields)
        if (field.kind == cff_top_kind::number || field.kind == cff_top_kind::number_always)
            this->*field.number = field.default_value;
}

void absfont_init_top_dict(cff_top_dict &top) { top = cff_top_dict{}; }

void absfont_init_font_dict(cff_font_dict &fd) { fd = cff_font_dict{}; }

void absfont_init_glyph_info(glyph_info &info) { info = glyph_info{}; }

const glyph_callbacks &absfont_metrics_callbacks()
{
    // The shared table is const, while beg writes info into the table it is given, so a caller
    // works on a copy with its own direct_ctx.
    static const glyph_callbacks callbacks = make_metrics_callbacks();
    return callbacks;
}
