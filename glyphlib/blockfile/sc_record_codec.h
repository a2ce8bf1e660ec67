// The sc record codec: rows of runs (pairs of positions) to and from a byte stream of position
// differences and row repeat counts packed two bytes a word into the record's point words.
//
// Run words: rows one after the other, each a strictly increasing list of positions from 1 (an
// even number of them), closed by the terminator 32000. Row table: entry 0 the run words in use,
// entry 1 the number of rows, then each row's first run word (from 1).
#pragma once

#include <cstdint>

#include "glyphlib/buffer/char_buffer.h"

// Closes every row in the run words.
constexpr int16_t RWS_SC_ROW_END = 32000;

// direction RWS_ENCODE or RWS_DECODE; without_repeats writes every row (keyword WWRF). Status 0,
// 17 (point words, contour table, run words or row table too small; a difference or count above
// 16383; a row that is not increasing, has an odd number of positions or a position at or above
// the terminator), 21 (unit above 1) or, decoding, 3 (the stream ends inside a row or makes a
// position at or above the terminator). Returns the status.
int sc_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, rwb_word_view<int16_t> run_words, int run_capacity,
                    rwb_word_view<int32_t> row_table, int &status, bool without_repeats);
