// Brings a Type 1 font into memory as one byte buffer in the text (PFA) layout: a PFA is taken as it
// is, a PFB has its segment headers removed in place (binary segments stay binary).
#pragma once

#include "engine/t1_status.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Where a font comes from: a file path, or (empty path) a memory block that is copied.
struct t1_source {
    const char *path = nullptr;
    uint32_t length = 0;
    const uint8_t *data = nullptr;
};

// Zero-filled block of n bytes (n = 0 gives a one-byte block), or null when memory is short.
std::unique_ptr<uint8_t[]> t1_calloc(size_t n);

// Joins the segments of a PFB in place. 0 for a text font or a complete PFB, 1 for a broken PFB or a
// buffer too short to hold the PFB test's bytes. The length later steps use stays the file's length.
int t1_pfb_to_pfa(uint8_t *buffer, size_t length);

// Reads the font into a new buffer of exactly the file's length (owned by the caller through data)
// and joins PFB segments. Returns one of the codes above, or the nonzero result of a failed seek.
int t1_load_file(const t1_source &source, std::unique_ptr<uint8_t[]> &data, size_t &length);
