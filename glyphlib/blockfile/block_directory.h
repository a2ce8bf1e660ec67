// The character directory of a block font file: number -> record position, the end position of
// the data area, and the compaction of a font held whole in memory.
//
// Numbers run from 0 to 65534; a number above 32767 is stored as the number minus 65535. Callers
// see readable numbers only. Entries stay in the order they were added until compaction sorts them.
#pragma once

#include <cstdint>

// Operations of rws_block_directory.
constexpr int RWS_DIR_FIND = 1;          // number -> block, offset
constexpr int RWS_DIR_NEXT = 2;          // smallest number above the key
constexpr int RWS_DIR_ENTER = 3;         // enter or reposition number at block, offset
constexpr int RWS_DIR_SET_END = 4;       // set the end position
constexpr int RWS_DIR_FIRST = 5;         // the entry whose record lies lowest in the file
constexpr int RWS_DIR_DELETE = 6;        // remove the entry of number
constexpr int RWS_DIR_GET_END = 7;       // the end position
constexpr int RWS_DIR_SHIFT = 8;         // move every position and the end up by delta words
constexpr int RWS_DIR_NEXT_IN_FILE = 9;  // the entry with the lowest position after block, offset
constexpr int RWS_DIR_PREVIOUS = 10;     // largest number below the key
constexpr int RWS_DIR_NEW_NUMBER = 11;   // max(number, largest present) + 1

// A key below every character number (NEXT and PREV "from the start").
constexpr int RWS_DIR_BELOW_ALL = -33000;

// One directory operation on the header area in words (capacity words). Status 0, 17 (no room,
// no number left, entering a number outside 0..65534), 18 (not found, empty directory, looking up
// or deleting a number outside 0..65534) or 3 (the header area in memory is damaged). Returns the
// status.
int rws_block_directory(int operation, int &number, int &block, int &offset, int16_t *words, int capacity,
                        int delta, int &status);

// Directory entries that the directory functions of this thread have looked at one by one since it
// started (scans, rebuilds of their index, shifts, compactions): what a save costs beyond its own
// record, which tests bound with it.
long long rws_block_directory_visits();

// Sorts the entries by stored number and moves the records of a font held whole in memory down
// behind the header area (three words left free for one more entry). Status 0, or 3 when a
// record's length does not fit the data area. Returns the status.
int rws_block_compact(int16_t *words, int capacity, int &status);
