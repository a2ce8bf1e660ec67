// Type 2 charstring interpreter: one state record, one loop that reads numbers and operators, one
// switch that runs them. Every push, pop, call and return is checked against the format's limits.
#include "opentype/type2_charstring.h"
#include "opentype/cff_operators.h"
#include "glyphlib/numeric.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// The flex depth hflex, hflex1 and flex1 imply (in hundredths of a device pixel).
constexpr double implied_flex_depth = 50.0;
// Subroutine number bias by subroutine count, as the format defines it.
constexpr uint32_t small_subr_count = 1240;
constexpr uint32_t medium_subr_count = 33900;

struct frame {
    std::size_t position = 0;
    std::size_t end = 0;
    bool own = false;  // the glyph's own charstring, which the font holds once
};

// What one glyph has run and drawn, its seac components included (the bounds are in
// type2_charstring.h).
struct work_record {
    type2_work done;
    bool full = false;  // a unit beyond type2_max_units was refused

    // Counts n tokens of a frame; false once the code run outside the glyph's own charstring
    // exceeds what the glyph has earned.
    [[nodiscard]] bool count(const frame &f, int64_t n)
    {
        done.tokens += n;
        if (f.own)
            return true;
        done.paid += n;
        return done.paid <= type2_glyph_allowance + type2_output_credit * done.produced;
    }

    // Counts n units drawn; false (and full) when they take the glyph past type2_max_units, and
    // then nothing of them may be handed out.
    [[nodiscard]] bool draw(int64_t n)
    {
        done.produced += n;
        if (done.produced > type2_max_units)
            full = true;
        return !full;
    }
};

// Values of the operand stack or the transient array. Every access goes through at(): a position
// outside [0, limit) -- a count driven below zero, an index the font chose, NaN, an infinity --
// reaches a spare value and marks the run broken instead of reading or writing beside the array
// (a negative index once copied the callback pointer next to the stack into glyph coordinates).
template <std::size_t N>
class checked_values {
public:
    double &at(double position, int limit)
    {
        if (!(position >= 0.0 && position < limit && position < static_cast<double>(N))) {
            broken_ = true;
            spare_ = 0.0;
            return spare_;
        }
        return values_[static_cast<std::size_t>(position)];
    }
    bool broken() const { return broken_; }

private:
    std::array<double, N> values_{};
    double spare_ = 0.0;
    bool broken_ = false;
};

// Everything one run keeps; a seac component gets a record of its own that shares the budget.
struct machine {
    const type2_source *source = nullptr;
    glyph_callbacks *cb = nullptr;
    checked_values<type2_max_args> stack;
    int count = 0;
    std::array<frame, type2_max_subr_depth + 1> calls{};
    int depth = 0;
    double x = 0.0;
    double y = 0.0;
    bool width_done = false;
    int stems = 0;
    std::array<std::pair<double, double>, type2_max_stems> edges{};  // of the declared stems
    std::array<bool, type2_max_stems> vertical{};
    checked_values<type2_transient_size> transient;
    uint32_t random_state = 1;
    work_record *work = nullptr;
    bool component = false;
    double offset_x = 0.0;
    double offset_y = 0.0;
    bool ended = false;
    // A line, curve or flex needs a current point; before the first moveto there is none.
    bool moved = false;
    // A value bound for a callback was infinite or NaN: the glyph is broken.
    bool non_finite = false;
};

// Operand i counted from the bottom of the stack, and operand k counted from its top.
double &arg(machine &m, double i) { return m.stack.at(i, m.count); }
double &top(machine &m, double k) { return m.stack.at(m.count - 1 - k, m.count); }

[[nodiscard]] int push(machine &m, double value)
{
    if (m.count >= type2_max_args)
        return cff_err_charstring;
    ++m.count;
    top(m, 0) = value;
    return cff_ok;
}

uint32_t subr_bias(uint32_t count)
{
    if (count < small_subr_count)
        return 107;
    if (count < medium_subr_count)
        return 1131;
    return 32768;
}

// Values leave as floats; arithmetic can take a value beyond float range, which saturates. It can
// also make an infinity (32767 squared seven times) or NaN (that times 0): no float stands for
// those, and the first consumer that turns one into an integer would fault, so they break the
// glyph before a callback sees them.
[[nodiscard]] bool finite(machine &m, std::initializer_list<double> values)
{
    for (const double v : values)
        if (!std::isfinite(v))
            m.non_finite = true;
    return !m.non_finite;
}

float fx(const machine &m, double v) { return glyphlib::to_float(v + m.offset_x); }
float fy(const machine &m, double v) { return glyphlib::to_float(v + m.offset_y); }

// Whether the point (x, y), offset as the component is, can leave.
[[nodiscard]] bool finite_point(machine &m, double x, double y)
{
    return finite(m, {x + m.offset_x, y + m.offset_y});
}

void emit_width(machine &m, bool has_width_arg, int &base)
{
    if (m.width_done)
        return;
    m.width_done = true;
    double width = m.source->default_width;
    if (has_width_arg) {
        width = m.source->nominal_width + arg(m, 0);
        base = 1;
    }
    if (!m.component && finite(m, {width}) && m.cb->width)
        m.cb->width(m.cb, glyphlib::to_float(width));
}

void move_to(machine &m, double dx, double dy)
{
    m.x += dx;
    m.y += dy;
    m.moved = true;
    if (m.work->draw(1) && finite_point(m, m.x, m.y) && m.cb->move)
        m.cb->move(m.cb, fx(m, m.x), fy(m, m.y));
}

void line_to(machine &m, double dx, double dy)
{
    m.x += dx;
    m.y += dy;
    if (m.work->draw(1) && finite_point(m, m.x, m.y) && m.cb->line)
        m.cb->line(m.cb, fx(m, m.x), fy(m, m.y));
}

void curve_to(machine &m, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    const double x1 = m.x + dx1;
    const double y1 = m.y + dy1;
    const double x2 = x1 + dx2;
    const double y2 = y1 + dy2;
    m.x = x2 + dx3;
    m.y = y2 + dy3;
    if (m.work->draw(3) && finite_point(m, x1, y1) && finite_point(m, x2, y2) && finite_point(m, m.x, m.y) &&
        m.cb->curve)
        m.cb->curve(m.cb, fx(m, x1), fy(m, y1), fx(m, x2), fy(m, y2), fx(m, m.x), fy(m, m.y));
}

// A flex from relative steps: six points, the last at (x, y) + the sum of the steps.
void flex_to(machine &m, double depth, const std::array<double, 12> &d)
{
    std::array<float, 12> p{};
    double x = m.x;
    double y = m.y;
    bool all_finite = finite(m, {depth});
    for (std::size_t i = 0; i < 12; i += 2) {
        x += d[i];
        y += d[i + 1];
        all_finite = finite_point(m, x, y) && all_finite;
        p[i] = fx(m, x);
        p[i + 1] = fy(m, y);
    }
    m.x = x;
    m.y = y;
    if (m.work->draw(6) && all_finite && m.cb->flex)
        m.cb->flex(m.cb, glyphlib::to_float(depth), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9],
                   p[10], p[11]);
}

[[nodiscard]] int stems_op(machine &m, bool vertical)
{
    int base = 0;
    emit_width(m, m.count % 2 != 0, base);
    if ((m.count - base) % 2 != 0)
        return cff_err_charstring;
    double edge = 0.0;
    for (int i = base; i < m.count; i += 2) {
        if (m.stems >= type2_max_stems)
            return cff_err_charstring;
        ++m.stems;
        const double e0 = edge + arg(m, i);
        const double e1 = e0 + arg(m, i + 1);
        edge = e1;
        if (!finite(m, {e0, e1}))
            return cff_err_charstring;
        m.edges[static_cast<std::size_t>(m.stems - 1)] = {e0, e1};
        m.vertical[static_cast<std::size_t>(m.stems - 1)] = vertical;
        if (!m.work->draw(1))
            return cff_err_outline;
        if (!m.component && m.cb->stem)
            m.cb->stem(m.cb, vertical ? glyph_stem_vertical : 0, glyphlib::to_float(e0), glyphlib::to_float(e1));
    }
    m.count = 0;
    return cff_ok;
}

// Reads a mask that follows hintmask or cntrmask: one bit per declared stem, first stem highest.
[[nodiscard]] int mask_op(machine &m, int op)
{
    // Arguments left in front of the first mask are vertical stems (vstemhm left out).
    if (m.count > 0) {
        const int status = stems_op(m, true);
        if (status != cff_ok)
            return status;
    } else {
        int base = 0;
        emit_width(m, false, base);
    }
    if (m.non_finite)
        return cff_err_charstring;
    const int bytes = (m.stems + 7) / 8;
    frame &f = m.calls[static_cast<std::size_t>(m.depth)];
    if (f.end - f.position < static_cast<std::size_t>(bytes))
        return cff_err_charstring;
    std::array<float, (type2_max_stems + 7) / 8> mask{};
    for (int i = 0; i < bytes; ++i) {
        uint8_t b = 0;
        if (!m.source->bytes->get(f.position + static_cast<std::size_t>(i), b))
            return cff_err_charstring;
        mask[static_cast<std::size_t>(i)] = b;
    }
    f.position += static_cast<std::size_t>(bytes);
    if (!m.work->count(f, bytes))
        return cff_err_budget;
    // A seac's parts keep their hints to themselves, but what they select counts all the same.
    if (!m.work->draw(1))
        return cff_err_outline;
    if (!m.component && m.cb->genop)
        m.cb->genop(m.cb, bytes, mask.data(), op);
    const int flag = op == t2_hintmask ? glyph_stem_hintmask : glyph_stem_cntrmask;
    for (int s = 0; s < m.stems; ++s) {
        const auto byte = static_cast<uint32_t>(mask[static_cast<std::size_t>(s / 8)]);
        if ((byte & (0x80u >> (s % 8))) == 0)
            continue;
        if (!m.work->draw(1))
            return cff_err_outline;
        const auto &e = m.edges[static_cast<std::size_t>(s)];
        if (!m.component && m.cb->stem)
            m.cb->stem(m.cb, flag | (m.vertical[static_cast<std::size_t>(s)] ? glyph_stem_vertical : 0),
                       glyphlib::to_float(e.first), glyphlib::to_float(e.second));
    }
    return cff_ok;
}

[[nodiscard]] int run(machine &m);

// The accented-character form of endchar: base and accent drawn as components of this glyph.
[[nodiscard]] int seac(machine &m, int base)
{
    if (m.component)
        return cff_err_charstring;
    const double adx = arg(m, base);
    const double ady = arg(m, base + 1);
    const double bchar = arg(m, base + 2);
    const double achar = arg(m, base + 3);
    // Written so that NaN fails too: arithmetic makes it from an infinity times 0.
    const auto is_code = [](double c) { return c >= 0.0 && c <= 255.0; };
    if (!is_code(bchar) || !is_code(achar) || !m.source->standard_glyph || !finite(m, {adx, ady}))
        return cff_err_charstring;
    if (m.cb->seac)
        m.cb->seac(m.cb, glyphlib::to_float(adx), glyphlib::to_float(ady), static_cast<int>(bchar),
                   static_cast<int>(achar));
    const int codes[2] = {static_cast<int>(bchar), static_cast<int>(achar)};
    for (int part = 0; part < 2; ++part) {
        std::size_t start = 0;
        std::size_t length = 0;
        if (!m.source->standard_glyph(codes[part], start, length))
            return cff_err_charstring;
        type2_source component_source = *m.source;
        component_source.start = start;
        component_source.length = length;
        machine c;
        c.source = &component_source;
        c.cb = m.cb;
        c.work = m.work;
        c.component = true;
        c.offset_x = part == 0 ? 0.0 : adx;
        c.offset_y = part == 0 ? 0.0 : ady;
        const int status = run(c);
        if (status != cff_ok)
            return status;
    }
    return cff_ok;
}

// The curve forms that alternate between horizontal and vertical tangents.
[[nodiscard]] int alternating_curves(machine &m, bool horizontal)
{
    const int n = m.count;
    if (n < 4 || (n % 4 != 0 && n % 4 != 1))
        return cff_err_charstring;
    for (int i = 0; i + 4 <= n; i += 4) {
        const bool last = i + 8 > n;
        const double extra = (last && n % 4 == 1) ? arg(m, n - 1) : 0.0;
        const double a = arg(m, i);
        const double b = arg(m, i + 1);
        const double c = arg(m, i + 2);
        const double d = arg(m, i + 3);
        if (horizontal)
            curve_to(m, a, 0.0, b, c, extra, d);
        else
            curve_to(m, 0.0, a, b, c, d, extra);
        horizontal = !horizontal;
    }
    return cff_ok;
}

[[nodiscard]] int arithmetic(machine &m, int op)
{
    auto t = [&](double k) -> double & { return top(m, k); };
    auto needs = [&](int n) { return m.count >= n; };
    switch (op) {
    case t2_and: if (!needs(2)) return cff_err_charstring; t(1) = (t(1) != 0.0 && t(0) != 0.0) ? 1 : 0; --m.count; break;
    case t2_or: if (!needs(2)) return cff_err_charstring; t(1) = (t(1) != 0.0 || t(0) != 0.0) ? 1 : 0; --m.count; break;
    case t2_not: if (!needs(1)) return cff_err_charstring; t(0) = t(0) == 0.0 ? 1 : 0; break;
    case t2_abs: if (!needs(1)) return cff_err_charstring; t(0) = std::fabs(t(0)); break;
    case t2_add: if (!needs(2)) return cff_err_charstring; t(1) += t(0); --m.count; break;
    case t2_sub: if (!needs(2)) return cff_err_charstring; t(1) -= t(0); --m.count; break;
    case t2_mul: if (!needs(2)) return cff_err_charstring; t(1) *= t(0); --m.count; break;
    case t2_div:
        if (!needs(2) || t(0) == 0.0)
            return cff_err_charstring;
        t(1) /= t(0);
        --m.count;
        break;
    case t2_neg: if (!needs(1)) return cff_err_charstring; t(0) = -t(0); break;
    case t2_eq: if (!needs(2)) return cff_err_charstring; t(1) = t(1) == t(0) ? 1 : 0; --m.count; break;
    case t2_drop: if (!needs(1)) return cff_err_charstring; --m.count; break;
    case t2_sqrt: if (!needs(1) || t(0) < 0.0) return cff_err_charstring; t(0) = std::sqrt(t(0)); break;
    case t2_dup: {
        if (!needs(1))
            return cff_err_charstring;
        const double v = t(0);
        return push(m, v);
    }
    case t2_exch: if (!needs(2)) return cff_err_charstring; std::swap(t(0), t(1)); break;
    case t2_put: {
        if (!needs(2))
            return cff_err_charstring;
        const double i = t(0);
        if (!(i >= 0.0 && i < type2_transient_size))
            return cff_err_charstring;
        m.transient.at(i, type2_transient_size) = t(1);
        m.count -= 2;
        break;
    }
    case t2_get: {
        if (!needs(1))
            return cff_err_charstring;
        const double i = t(0);
        if (!(i >= 0.0 && i < type2_transient_size))
            return cff_err_charstring;
        t(0) = m.transient.at(i, type2_transient_size);
        break;
    }
    case t2_ifelse:
        if (!needs(4))
            return cff_err_charstring;
        t(3) = t(1) <= t(0) ? t(3) : t(2);
        m.count -= 3;
        break;
    case t2_random: {
        // A fixed sequence: the same glyph must draw the same way on every run.
        m.random_state = m.random_state * 1103515245u + 12345u;
        return push(m, ((m.random_state >> 8) % 65535u + 1u) / 65536.0);
    }
    case t2_index: {
        // The index comes off first: a negative one copies the top of what is left, and with the
        // index alone on the stack nothing is left to copy.
        if (!needs(2))
            return cff_err_charstring;
        double i = t(0);
        if (!(i < m.count - 1))
            return cff_err_charstring;
        if (i < 0.0)
            i = 0.0;
        t(0) = t(1 + std::floor(i));
        break;
    }
    case t2_roll: {
        if (!needs(2))
            return cff_err_charstring;
        const double nd = t(1);
        const double jd = t(0);
        m.count -= 2;
        if (!(nd >= 0.0 && nd <= m.count) || !std::isfinite(jd))
            return cff_err_charstring;
        const int n = static_cast<int>(nd);
        if (n == 0)
            break;
        // Any whole shift is allowed; only its remainder by n moves anything.
        int j = static_cast<int>(std::fmod(std::trunc(jd), static_cast<double>(n)));
        if (j < 0)
            j += n;
        std::array<double, type2_max_args> rolled{};
        for (int k = 0; k < n; ++k)
            rolled[static_cast<std::size_t>((k + j) % n)] = arg(m, m.count - n + k);
        for (int k = 0; k < n; ++k)
            arg(m, m.count - n + k) = rolled[static_cast<std::size_t>(k)];
        break;
    }
    default:
        return cff_err_charstring;
    }
    return cff_ok;
}

// Runs an operator other than a number, a subroutine call or an arithmetic one.
[[nodiscard]] int drawing_op(machine &m, int op)
{
    auto at = [&](int i) { return arg(m, i); };
    int base = 0;
    switch (op) {
    case t2_rlineto: case t2_hlineto: case t2_vlineto: case t2_rrcurveto: case t2_rcurveline:
    case t2_rlinecurve: case t2_vvcurveto: case t2_hhcurveto: case t2_hvcurveto: case t2_vhcurveto:
    case t2_hflex: case t2_flex: case t2_hflex1: case t2_flex1:
        if (!m.moved)
            return cff_err_charstring;
        break;
    default:
        break;
    }
    switch (op) {
    case t2_hstem:
    case t2_hstemhm:
    case t2_vstem:
    case t2_vstemhm:
        return stems_op(m, op == t2_vstem || op == t2_vstemhm);
    case t2_hintmask:
    case t2_cntrmask: {
        const int status = mask_op(m, op);
        m.count = 0;
        return status;
    }
    case t2_rmoveto:
        emit_width(m, m.count > 2, base);
        if (m.count - base != 2)
            return cff_err_charstring;
        move_to(m, at(base), at(base + 1));
        break;
    case t2_hmoveto:
    case t2_vmoveto:
        emit_width(m, m.count > 1, base);
        if (m.count - base != 1)
            return cff_err_charstring;
        if (op == t2_hmoveto)
            move_to(m, at(base), 0.0);
        else
            move_to(m, 0.0, at(base));
        break;
    case t2_rlineto:
        if (m.count < 2 || m.count % 2 != 0)
            return cff_err_charstring;
        for (int i = 0; i < m.count; i += 2)
            line_to(m, at(i), at(i + 1));
        break;
    case t2_hlineto:
    case t2_vlineto: {
        if (m.count < 1)
            return cff_err_charstring;
        bool horizontal = op == t2_hlineto;
        for (int i = 0; i < m.count; ++i, horizontal = !horizontal)
            line_to(m, horizontal ? at(i) : 0.0, horizontal ? 0.0 : at(i));
        break;
    }
    case t2_rrcurveto:
        if (m.count < 6 || m.count % 6 != 0)
            return cff_err_charstring;
        for (int i = 0; i < m.count; i += 6)
            curve_to(m, at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        break;
    case t2_rcurveline:
        if (m.count < 8 || (m.count - 2) % 6 != 0)
            return cff_err_charstring;
        for (int i = 0; i + 2 < m.count; i += 6)
            curve_to(m, at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5));
        line_to(m, at(m.count - 2), at(m.count - 1));
        break;
    case t2_rlinecurve:
        if (m.count < 8 || m.count % 2 != 0)
            return cff_err_charstring;
        for (int i = 0; i + 6 < m.count; i += 2)
            line_to(m, at(i), at(i + 1));
        curve_to(m, at(m.count - 6), at(m.count - 5), at(m.count - 4), at(m.count - 3), at(m.count - 2),
                 at(m.count - 1));
        break;
    case t2_vvcurveto:
    case t2_hhcurveto: {
        const int odd = m.count % 4;
        if (m.count < 4 || (odd != 0 && odd != 1))
            return cff_err_charstring;
        double first = odd ? at(0) : 0.0;
        for (int i = odd; i < m.count; i += 4) {
            if (op == t2_hhcurveto)
                curve_to(m, at(i), first, at(i + 1), at(i + 2), at(i + 3), 0.0);
            else
                curve_to(m, first, at(i), at(i + 1), at(i + 2), 0.0, at(i + 3));
            first = 0.0;
        }
        break;
    }
    case t2_hvcurveto:
    case t2_vhcurveto: {
        const int status = alternating_curves(m, op == t2_hvcurveto);
        if (status != cff_ok)
            return status;
        break;
    }
    case t2_endchar: {
        emit_width(m, m.count == 1 || m.count == 5, base);
        if (m.count - base == 4) {
            const int status = seac(m, base);
            if (status != cff_ok)
                return status;
        } else if (m.count - base != 0) {
            return cff_err_charstring;
        }
        m.ended = true;
        break;
    }
    case t2_dotsection:
        break;
    case t2_hflex:
        if (m.count != 7)
            return cff_err_charstring;
        flex_to(m, implied_flex_depth,
                {at(0), 0.0, at(1), at(2), at(3), 0.0, at(4), 0.0, at(5), -at(2), at(6), 0.0});
        break;
    case t2_flex:
        if (m.count != 13)
            return cff_err_charstring;
        flex_to(m, at(12),
                {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)});
        break;
    case t2_hflex1:
        if (m.count != 9)
            return cff_err_charstring;
        flex_to(m, implied_flex_depth,
                {at(0), at(1), at(2), at(3), at(4), 0.0, at(5), 0.0, at(6), at(7), at(8),
                 -(at(1) + at(3) + at(7))});
        break;
    case t2_flex1: {
        if (m.count != 11)
            return cff_err_charstring;
        double dx = 0.0;
        double dy = 0.0;
        for (int i = 0; i < 10; i += 2) {
            dx += at(i);
            dy += at(i + 1);
        }
        const bool horizontal = std::fabs(dx) > std::fabs(dy);
        flex_to(m, implied_flex_depth,
                {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9),
                 horizontal ? at(10) : -dx, horizontal ? -dy : at(10)});
        break;
    }
    default:
        return cff_err_charstring;
    }
    m.count = 0;
    return cff_ok;
}

[[nodiscard]] int call(machine &m, bool global)
{
    const cff_index *subrs = global ? m.source->global_subrs : m.source->local_subrs;
    if (m.count < 1 || subrs == nullptr || m.depth >= type2_max_subr_depth)
        return cff_err_charstring;
    const double number = top(m, 0) + subr_bias(subrs->count);
    --m.count;
    if (!(number >= 0.0 && number < subrs->count))
        return cff_err_charstring;
    std::size_t start = 0;
    std::size_t length = 0;
    const auto n = static_cast<uint32_t>(number);
    if (!cff_index_item(*m.source->bytes, *subrs, n, start, length))
        return cff_err_charstring;
    m.calls[static_cast<std::size_t>(++m.depth)] = frame{start, start + length, false};
    return cff_ok;
}

// Reads the number or operator at the frame's position: a number is pushed, an operator code is
// returned in op (-1 for a number).
[[nodiscard]] int next_token(machine &m, frame &f, int &op)
{
    const byte_cursor &bytes = *m.source->bytes;
    op = -1;
    uint8_t b0 = 0;
    if (!bytes.get(f.position, b0))
        return cff_err_charstring;
    auto byte_at = [&](std::size_t k, uint8_t &v) { return f.position + k < f.end && bytes.get(f.position + k, v); };
    if (b0 >= 32 && b0 <= 246) {
        f.position += 1;
        return push(m, static_cast<double>(b0) - 139.0);
    }
    if (b0 >= 247 && b0 <= 254) {
        uint8_t b1 = 0;
        if (!byte_at(1, b1))
            return cff_err_charstring;
        f.position += 2;
        const double v = (b0 - (b0 <= 250 ? 247 : 251)) * 256.0 + b1 + 108.0;
        return push(m, b0 <= 250 ? v : -v);
    }
    if (b0 == t2_shortint) {
        uint16_t v = 0;
        if (f.end - f.position < 3 || !bytes.get_u16be(f.position + 1, v))
            return cff_err_charstring;
        f.position += 3;
        return push(m, static_cast<int16_t>(v));
    }
    if (b0 == t2_fixed) {
        uint32_t v = 0;
        if (f.end - f.position < 5 || !bytes.get_u32be(f.position + 1, v))
            return cff_err_charstring;
        f.position += 5;
        return push(m, static_cast<int32_t>(v) / 65536.0);
    }
    if (b0 == cff_escape) {
        uint8_t b1 = 0;
        if (!byte_at(1, b1))
            return cff_err_charstring;
        f.position += 2;
        op = t2_escaped + b1;
        return cff_ok;
    }
    f.position += 1;
    op = b0;
    return cff_ok;
}

int run(machine &m)
{
    m.calls[0] = frame{m.source->start, m.source->start + m.source->length, !m.component};
    m.depth = 0;
    while (!m.ended) {
        frame &f = m.calls[static_cast<std::size_t>(m.depth)];
        if (f.position >= f.end) {
            // A subroutine that runs off its end returns; a charstring that does ends the glyph.
            if (m.depth == 0)
                break;
            --m.depth;
            continue;
        }
        if (!m.work->count(f, 1))
            return cff_err_budget;
        int op = -1;
        int status = next_token(m, f, op);
        if (status != cff_ok)
            return status;
        if (op < 0)
            continue;
        switch (op) {
        case t2_callsubr:
            status = call(m, false);
            break;
        case t2_callgsubr:
            status = call(m, true);
            break;
        case t2_return:
            if (m.depth == 0)
                return cff_err_charstring;
            --m.depth;
            break;
        case t2_and: case t2_or: case t2_not: case t2_abs: case t2_add: case t2_sub: case t2_div:
        case t2_neg: case t2_eq: case t2_drop: case t2_put: case t2_get: case t2_ifelse: case t2_random:
        case t2_mul: case t2_sqrt: case t2_dup: case t2_exch: case t2_index: case t2_roll:
            status = arithmetic(m, op);
            break;
        default:
            status = drawing_op(m, op);
            break;
        }
        if (status != cff_ok)
            return status;
        if (m.work->full)
            return cff_err_outline;
        // An operator's own checks stop it before any position outside the arrays; should one be
        // missed, the access has reached only the spare value and the glyph is broken all the same.
        if (m.stack.broken() || m.transient.broken() || m.non_finite)
            return cff_err_charstring;
    }
    return cff_ok;
}

}  // namespace

int type2_run(const type2_source &source, glyph_callbacks *cb, type2_work *work)
{
    if (cb == nullptr || source.bytes == nullptr || source.bytes->range(source.start, source.length) == nullptr)
        return cff_err_charstring;
    work_record record;
    machine m;
    m.source = &source;
    m.cb = cb;
    m.work = &record;
    const int status = run(m);
    if (work != nullptr) {
        work->tokens += record.done.tokens;
        work->paid += record.done.paid;
        work->produced += record.done.produced;
    }
    return status;
}
