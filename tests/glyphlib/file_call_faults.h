// The C library's file-changing calls, replaced in the save fault tests so that the Nth of them fails
// once or kills the process, and the small fonts those tests save. Linked only into executables that
// want every such call counted, since the replacements apply to the whole program.
#pragma once

#include <memory>
#include <vector>

#include "tests/glyphlib/chunk_fixture.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/handles/font_handle.h"

// What the armed child does at its Nth file-changing call: nothing, fail it once, or die; or, with
// a file size limit, every write the system makes past that size fails (a full disk), whichever
// library call handed the bytes over.
enum class Fault { none, fail, kill, full };
extern Fault g_fault;
extern long g_at;
extern long g_calls;
extern int g_errno;
// A folder's sync fails (the font is in place, the rename may not last).
extern bool g_fail_folder_sync;
// Dies where a create removes the temporary name it has just linked the new font from.
extern bool g_kill_at_temporary_unlink;
constexpr int kKilledExit = 200;

struct FontDeleter {
    void operator()(rws_font *f) const { rws_delete(&f); }
};
using FontPtr = std::unique_ptr<rws_font, FontDeleter>;

// A character with a single contour of n points, so that records differ in size.
inline std::vector<TestPoint> ring(int n, int variant)
{
    std::vector<TestPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({static_cast<int16_t>(i == 0 ? RWB_START : RWB_ANCHOR),
                       static_cast<float>(10 + (i * 13 + variant) % 700), static_cast<float>((i * 29 + 3 * variant) % 800)});
    pts.push_back({RWB_ANCHOR, pts[0].x, pts[0].y});
    return pts;
}
