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
