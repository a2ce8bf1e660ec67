// The placeholder face's table: outer circle, mouth, eyes, inner circle and five drops, each contour
// closed by a point that repeats its start.
#include "fontfile/placeholder_face.h"

#include "glyphlib/buffer/char_buffer.h"

#include <array>

namespace {

// One contour point in face units. Each table begins with RWB_START, puts two RWB_CONTROL points
// before the RWB_ANCHOR that ends a curve, and uses an anchor directly after another point for a
// straight side.
struct face_point {
    float x;
    float y;
    int16_t code;
};

// Four cubic quarters around the centre (5000, 5000). The handles reach 2761 units from their
// anchors, about 0.552 of the radius, the usual ratio for a near-circular cubic.
constexpr std::array<face_point, 13> outer_circle = {{
    {5000, 9999, RWB_START}, {7761, 9999, RWB_CONTROL}, {9999, 7761, RWB_CONTROL}, {9999, 5000, RWB_ANCHOR},
    {9999, 2239, RWB_CONTROL}, {7761, 0, RWB_CONTROL}, {5000, 0, RWB_ANCHOR}, {2239, 0, RWB_CONTROL},
    {0, 2239, RWB_CONTROL}, {0, 5000, RWB_ANCHOR}, {0, 7761, RWB_CONTROL}, {2239, 9999, RWB_CONTROL},
    {5000, 9999, RWB_ANCHOR},
}};

// Runs the same way round as the outer circle, as do the eyes and the drop. Inside the inner
// circle the two circles' windings cancel to 0, so these contours bring it back to 1 there.
constexpr std::array<face_point, 15> mouth = {{
    {6847, 2123, RWB_START}, {6740, 2043, RWB_ANCHOR}, {6057, 2700, RWB_CONTROL}, {5691, 2874, RWB_CONTROL},
    {4994, 2874, RWB_ANCHOR}, {4317, 2874, RWB_CONTROL}, {3932, 2689, RWB_CONTROL}, {3260, 2043, RWB_ANCHOR},
    {3153, 2123, RWB_ANCHOR}, {3716, 2932, RWB_CONTROL}, {4239, 3251, RWB_CONTROL}, {5004, 3251, RWB_ANCHOR},
    {5759, 3251, RWB_CONTROL}, {6277, 2934, RWB_CONTROL}, {6847, 2123, RWB_ANCHOR},
}};

constexpr std::array<face_point, 18> left_eye = {{
    {3983, 6353, RWB_START}, {3983, 6177, RWB_ANCHOR}, {3415, 6177, RWB_ANCHOR}, {3463, 6115, RWB_CONTROL},
    {3479, 6070, RWB_CONTROL}, {3479, 6002, RWB_ANCHOR}, {3479, 5847, RWB_CONTROL}, {3355, 5723, RWB_CONTROL},
    {3201, 5723, RWB_ANCHOR}, {3049, 5723, RWB_CONTROL}, {2924, 5848, RWB_CONTROL}, {2924, 6002, RWB_ANCHOR},
    {2924, 6068, RWB_CONTROL}, {2941, 6114, RWB_CONTROL}, {2989, 6177, RWB_ANCHOR}, {2067, 6177, RWB_ANCHOR},
    {2067, 6353, RWB_ANCHOR}, {3983, 6353, RWB_ANCHOR},
}};

// The left eye mirrored about x = 5000, with its points reordered to keep the same direction: x
// becomes 10000 - x, so 3415 there is 6585 here. A change to one eye needs its mirror in the
// other.
constexpr std::array<face_point, 18> right_eye = {{
    {7933, 6353, RWB_START}, {7933, 6177, RWB_ANCHOR}, {7011, 6177, RWB_ANCHOR}, {7059, 6114, RWB_CONTROL},
    {7076, 6068, RWB_CONTROL}, {7076, 6002, RWB_ANCHOR}, {7076, 5848, RWB_CONTROL}, {6951, 5723, RWB_CONTROL},
    {6799, 5723, RWB_ANCHOR}, {6645, 5723, RWB_CONTROL}, {6521, 5847, RWB_CONTROL}, {6521, 6002, RWB_ANCHOR},
    {6521, 6070, RWB_CONTROL}, {6537, 6115, RWB_CONTROL}, {6585, 6177, RWB_ANCHOR}, {6017, 6177, RWB_ANCHOR},
    {6017, 6353, RWB_ANCHOR}, {7933, 6353, RWB_ANCHOR},
}};

// Runs the other way round from the outer circle, so the two enclose a ring.
constexpr std::array<face_point, 13> inner_circle = {{
    {5000, 9500, RWB_START}, {2515, 9500, RWB_CONTROL}, {500, 7485, RWB_CONTROL}, {500, 5000, RWB_ANCHOR},
    {500, 2515, RWB_CONTROL}, {2515, 500, RWB_CONTROL}, {5000, 500, RWB_ANCHOR}, {7485, 500, RWB_CONTROL},
    {9500, 2515, RWB_CONTROL}, {9500, 5000, RWB_ANCHOR}, {9500, 7485, RWB_CONTROL}, {7485, 9500, RWB_CONTROL},
    {5000, 9500, RWB_ANCHOR},
}};

// The first point is the reference the copies are placed by, and it equals the first entry of
// drop_starts, so the first copy is not moved.
constexpr std::array<face_point, 13> drop = {{
    {6615, 4702, RWB_START}, {6764, 4579, RWB_CONTROL}, {6816, 4497, RWB_CONTROL}, {6816, 4384, RWB_ANCHOR},
    {6816, 4268, RWB_CONTROL}, {6728, 4178, RWB_CONTROL}, {6615, 4178, RWB_ANCHOR}, {6507, 4178, RWB_CONTROL},
    {6413, 4268, RWB_CONTROL}, {6413, 4371, RWB_ANCHOR}, {6413, 4469, RWB_CONTROL}, {6419, 4480, RWB_CONTROL},
    {6615, 4702, RWB_ANCHOR},
}};

// Where each drop starts; the later ones are the first moved there.
constexpr std::array<std::array<float, 2>, 5> drop_starts = {{
    {6615, 4702}, {6287, 5257}, {5972, 4336}, {3514, 5345}, {2707, 4702},
}};

template <std::size_t N>
void append(placeholder_face_points &face, const std::array<face_point, N> &contour, float dx = 0.0f,
            float dy = 0.0f)
{
    // The three arrays grow together, so one index names the same point in each.
    for (const face_point &p : contour) {
        face.x.push_back(p.x + dx);
        face.y.push_back(p.y + dy);
        face.codes.push_back(p.code);
    }
}

placeholder_face_points build_face()
{
    placeholder_face_points face;
    append(face, outer_circle);
    append(face, mouth);
    append(face, left_eye);
    append(face, right_eye);
    append(face, inner_circle);
    // The offset carries the drop's first point onto the listed start. For {6287, 5257} it is
    // (-328, 555), so the anchor (6816, 4384) lands on (6488, 4939).
    for (const auto &to : drop_starts)
        append(face, drop, to[0] - drop[0].x, to[1] - drop[0].y);
    return face;
}

} // namespace

const placeholder_face_points &placeholder_face()
{
    // Built on the first call and kept until the program ends; the language makes this
    // initialisation happen once even with concurrent callers. They all share the one constant
    // object.
    static const placeholder_face_points face = build_face();
    return face;
}
