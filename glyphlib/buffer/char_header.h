// Exchange of a character's header values as plain numbers, and the blank-padded text fields of
// the font headers.
#pragma once

#include "glyphlib/buffer/char_buffer.h"

// Mode 0 reads the given fields, any other mode writes them; KVTNumber and NumDigs only in mode 2.
// A null pointer skips its field. Integer fields read rounded, halves away from zero.
int rwb_char_header(rwb_buffer *buffer, int mode, int *kvt_number, int *kvt_next, int *char_type, int *num_digs,
                    double *twidth, double *lsb, double *cwidth, double *rsb, double *xmin, double *xmax, double *ymin,
                    double *ymax, int *unit);

// Copies source into the n-character field target and fills the rest with blanks; no terminator.
// Returns n.
int pad_blank(char *target, const char *source, int n);

// Copies the n-character field source without its trailing and leading blanks into target
// (n + 1 characters) and terminates it.
void trim_blank(const char *source, char *target, int n);
