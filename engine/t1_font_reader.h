// Reads one Type 1 font for a comparison: loads and decrypts it, indexes its tables, collects the
// stems of its Subrs and sets up the decoder's point store, all owned by one record. The run, the
// fuzz harness, the benchmark and the tests read fonts through it.
#pragma once

#include "engine/t1_font.h"
#include "engine/t1_font_loader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The decoder's point store: a block of zeroed pages, defined beside the reader that allocates it.
struct t1_point_store;
struct t1_point_store_release {
    void operator()(t1_point_store *store) const noexcept;
};

struct t1_comparison_font {
    std::unique_ptr<uint8_t[]> data;  // the clear text with the decrypted private part, NUL-terminated
    size_t length = 0;
    t1_font font;                     // tables pointing into data; font.points into point_store
    std::vector<t1_subr_stems> stems; // one per Subrs slot
    std::unique_ptr<t1_point_store, t1_point_store_release> point_store;  // font.points points into it
};

enum class t1_read_result {
    read,           // everything set up
    not_loaded,     // the file or bytes are no Type 1 font (data stays empty)
    not_decrypted,  // loaded, but the private part could not be read (data and length stay set)
    no_memory,      // the point store could not be allocated
};

// Fills out from source; on anything but read, the parts set up so far stay for the caller to look at.
[[nodiscard]] t1_read_result t1_read_font(const t1_source &source, t1_comparison_font &out);
