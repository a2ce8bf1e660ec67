// The placeholder face's table: outer circle, mouth, eyes, inner circle and five drops, each contour
// closed by a point that repeats its start.
#include "fontfile/placeholder_face.h"

#include <array>

namespace {

constexpr int16_t start = 12;
constexpr int16_t anchor = 13;
constexpr int16_t control = 14;

struct face_point {
    float x;
    float y;
    int16_t code;
};

constexpr std::array<face_point, 13> outer_circle = {{
    {5000, 9999, start}, {7761, 9999, control}, {9999, 7761, control}, {9999, 5000, anchor},
    {9999, 2239, control}, {7761, 0, control}, {5000, 0, anchor}, {2239, 0, control},
    {0, 2239, control}, {0, 5000, anchor}, {0, 7761, control}, {2239, 9999, control},
    {5000, 9999, anchor},
}};

constexpr std::array<face_point, 15> mouth = {{
    {6847, 2123, start}, {6740, 2043, anchor}, {6057, 2700, control}, {5691, 2874, control},
    {4994, 2874, anchor}, {4317, 2874, control}, {3932, 2689, control}, {3260, 2043, anchor},
    {3153, 2123, anchor}, {3716, 2932, control}, {4239, 3251, control}, {5004, 3251, anchor},
    {5759, 3251, control}, {6277, 2934, control}, {6847, 2123, anchor},
}};

constexpr std::array<face_point, 18> left_eye = {{
    {3983, 6353, start}, {3983, 6177, anchor}, {3415, 6177, anchor}, {3463, 6115, control},
    {3479, 6070, control}, {3479, 6002, anchor}, {3479, 5847, control}, {3355, 5723, control},
    {3201, 5723, anchor}, {3049, 5723, control}, {2924, 5848, control}, {2924, 6002, anchor},
    {2924, 6068, control}, {2941, 6114, control}, {2989, 6177, anchor}, {2067, 6177, anchor},
    {2067, 6353, anchor}, {3983, 6353, anchor},
}};

constexpr std::array<face_point, 18> right_eye = {{
    {7933, 6353, start}, {7933, 6177, anchor}, {7011, 6177, anchor}, {7059, 6114, control},
    {7076, 6068, control}, {7076, 6002, anchor}, {7076, 5848, control}, {6951, 5723, control},
    {6799, 5723, anchor}, {6645, 5723, control}, {6521, 5847, control}, {6521, 6002, anchor},
    {6521, 6070, control}, {6537, 6115, control}, {6585, 6177, anchor}, {6017, 6177, anchor},
    {6017, 6353, anchor}, {7933, 6353, anchor},
}};

// Runs the other way round from the outer circle, so the two enclose a ring.
constexpr std::array<face_point, 13> inner_circle = {{
    {5000, 9500, start}, {2515, 9500, control}, {500, 7485, control}, {500, 5000, anchor},
    {500, 2515, control}, {2515, 500, control}, {5000, 500, anchor}, {7485, 500, control},
    {9500, 2515, control}, {9500, 5000, anchor}, {9500, 7485, control}, {7485, 9500, control},
    {5000, 9500, anchor},
}};

constexpr std::array<face_point, 13> drop = {{
    {6615, 4702, start}, {6764, 4579, control}, {6816, 4497, control}, {6816, 4384, anchor},
    {6816, 4268, control}, {6728, 4178, control}, {6615, 4178, anchor}, {6507, 4178, control},
    {6413, 4268, control}, {6413, 4371, anchor}, {6413, 4469, control}, {6419, 4480, control},
    {6615, 4702, anchor},
}};

// Where each drop starts; the later ones are the first moved there.
constexpr std::array<std::array<float, 2>, 5> drop_starts = {{
    {6615, 4702}, {6287, 5257}, {5972, 4336}, {3514, 5345}, {2707, 4702},
}};

template <std::size_t N>
void append(placeholder_face_points &face, const std::array<face_point, N> &contour, float dx = 0.0f,
            float dy = 0.0f)
{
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
    for (const auto &to : drop_starts)
        append(face, drop, to[0] - drop[0].x, to[1] - drop[0].y);
    return face;
}

} // namespace

const placeholder_face_points &placeholder_face()
{
    static const placeholder_face_points face = build_face();
    return face;
}
