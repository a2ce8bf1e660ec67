// The index of a chunked font's character directory by character number, which spares the
// lookups a scan of every entry (writing a font character by character would otherwise cost the
// square of its size).
#pragma once

#include <cstdint>
#include <set>
#include <utility>

// The directory's entries as (character number, entry index), ordered by number and, for a number
// that a damaged directory holds twice, by entry: the first pair of a number is the entry a scan
// from the start finds. The directory functions keep it on every store and delete and build it
// anew from the image when it is not built or no longer counts the entries (a font just opened).
// Code that replaces directory entries other than through them calls chunk_dir_reindex.
struct chunk_dir_index {
    std::set<std::pair<uint32_t, uint32_t>> by_number;
    bool built = false;
};
