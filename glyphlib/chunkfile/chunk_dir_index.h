// The index of a chunked font's character directory by character number, with the running figures
// a save asks for, which spare the lookups and the saves a walk over every entry (writing a font
// character by character would otherwise cost the square of its size).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

// The directory's entries as (character number, entry index), ordered by number and, for a number
// that a damaged directory holds twice, by entry: the first pair of a number is the entry a scan
// from the start finds. The directory functions keep it on every store and delete and build it
// anew from the image when it is not built or no longer counts the entries (a font just opened).
// Code that replaces directory entries other than through them calls chunk_dir_reindex.
struct chunk_dir_index {
    std::set<std::pair<uint32_t, uint32_t>> by_number;
    // The bytes the entries name, each entry's length counted once (records that a damaged table
    // lets share bytes are counted with each entry): built and kept with by_number.
    uint64_t live_bytes = 0;
    bool built = false;
    // The stretches of a working copy's data chunk that no entry names (records replaced or
    // deleted since the copy was made), start to end: a record written there overwrites nothing the
    // font holds, so replacements reuse them instead of lengthening the copy. Built from the
    // directory when first needed, kept by the saves and deletes, dropped with the index. The same
    // stretches by (length, start), so that a save finds the one to take without a walk over them.
    std::map<uint64_t, uint64_t> free_ranges;
    std::set<std::pair<uint64_t, uint64_t>> free_by_length;
    bool free_built = false;
    // Directory entries and free stretches the directory functions have looked at since the font
    // was opened: what a save costs beyond its own record, which tests bound with it.
    uint64_t visits = 0;
};
