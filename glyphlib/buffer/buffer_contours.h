// Reading a character buffer by contour and point neighbour, its selection of points or contours,
// and the export of its outline into flat records for an outside consumer.
//
// Contour and point numbers here are 0-based; contours follow each other from point 0.
#pragma once

#include <cstdint>

#include "glyphlib/buffer/char_buffer.h"

// Contours.
int16_t *rwb_contour_entry(rwb_buffer *buffer, int i, int *first, int *n);
int rwb_num_contours(const rwb_buffer *buffer);
int16_t *rwb_contour_info(rwb_buffer *buffer, int i, int set, int16_t *direction, uint16_t *order, uint16_t *color,
                          uint16_t *number_of_points, uint16_t *first_point);
int rwb_contour_of_point(const rwb_buffer *buffer, int point);
int rwb_contour_inside(const rwb_buffer *buffer, int a, int b);
void rwb_contour_bbox(const rwb_buffer *buffer, int i, float *xmin, float *xmax, float *ymin, float *ymax);

// Points.
int rwb_point_neighbours(rwb_buffer *buffer, int p, int *prev, int *next);
int rwb_point_tangents(rwb_buffer *buffer, int p, float *in_dx, float *in_dy, float *out_dx, float *out_dy);

// Selection.
int rwb_selection_count(const rwb_buffer *buffer);
int32_t *rwb_selection(rwb_buffer *buffer, int op);
int rwb_set_selection(rwb_buffer *buffer, const int32_t *flags, int mode);
int rwb_invert_selection(rwb_buffer *buffer);
void rwb_selection_bbox(const rwb_buffer *buffer, float *xmin, float *xmax, float *ymin, float *ymax);

// Selection operations of rwb_selection.
constexpr int RWB_SEL_GET = 0;
constexpr int RWB_SEL_CREATE = 1;
constexpr int RWB_SEL_FREE_IF_EMPTY = 2;
constexpr int RWB_SEL_CLEAR = 3;
constexpr int RWB_SEL_FREE = 4;

// Export records. Both are plain records in the consumer's layout; the blocks they point to
// belong to them and are released only through rwb_clear_export / rwb_free_export.
struct outline_export_small {
    int32_t reserved0;
    unsigned char *block; // 8 zero bytes
};

struct outline_export {
    int32_t number;               // KVTNumber
    int32_t reserved0;
    int32_t num_digs;             // NumDigs
    float width;                  // TWidth
    float lsb;                    // LSB
    int32_t reserved1[2];
    float xmin, xmax, ymin, ymax;
    int32_t num_contours;
    int32_t *contour_ends;        // last point of each contour; owned
    int32_t reserved2[4];
    int32_t point_count;
    int16_t *codes;               // the buffer's own arrays, not copies
    float *x;
    float *y;
    int32_t point_count2;
    int32_t reserved3[2];
};

int rwb_export_outline(rwb_buffer *buffer, outline_export_small **small, outline_export **outline);
int rwb_fill_export(rwb_buffer *buffer, outline_export_small *small, outline_export *outline);
void rwb_clear_export(outline_export_small *small, outline_export *outline);
void rwb_free_export(outline_export_small **small, outline_export **outline);
