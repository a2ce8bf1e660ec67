// The character buffer: one glyph in memory (header values, contour table, point arrays, selection)
// with its lifecycle, accessors, header update and flat copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "glyphlib/status_codes.h"

// Outline kinds (flag bits 0-3), of the type rwb_outline_kind gives and the outline edits take,
// and selection modes (flag bits 4-7).
constexpr uint32_t RWB_KIND_MASK = 0x0f;
constexpr int RWB_KIND_TV = 1;
constexpr int RWB_KIND_BE = 2;
constexpr int RWB_KIND_QQ = 4;
constexpr int RWB_KIND_SC = 5;
constexpr uint32_t RWB_SELECTION_MASK = 0xf0;
constexpr uint32_t RWB_SELECT_POINTS = 16;
constexpr uint32_t RWB_SELECT_CONTOURS = 32;
// Build state (flag bits 8-11 taken together).
constexpr uint32_t RWB_BUILD_MASK = 0xf00;
constexpr uint32_t RWB_BUILDING = 256;
constexpr uint32_t RWB_CONTOUR_OPEN = 512;

// Point codes.
constexpr int16_t RWB_START = 12;
constexpr int16_t RWB_ANCHOR = 13;
constexpr int16_t RWB_CONTROL = 14;
constexpr int16_t RWB_SOFT_ANCHOR = 15;

// Sizes of a freshly allocated buffer.
constexpr int RWB_HEADER_VALUES = 100;      // header entries 0-16 are defined, the rest kept zero
constexpr int RWB_CONTOUR_WORDS = 6000;     // room for 999 contours
constexpr int RWB_POINT_CAPACITY = 30000;   // points at allocation, and the growth step
// Upper bound on points in one buffer: outside data (flat copies, files) cannot make the library
// allocate without limit. Far above any real glyph.
constexpr int RWB_MAX_POINTS = 1 << 20;

// Header value indices.
enum rwb_header_index {
    RWB_H_LENGTH_HI = 0,
    RWB_H_LENGTH_LO = 1,
    RWB_H_SECTION1 = 2,
    RWB_H_KVTNUMBER = 3,
    RWB_H_KVTNEXT = 4,
    RWB_H_SECTION2 = 5,
    RWB_H_CHARTYPE = 6,
    RWB_H_NUMDIGS = 7,
    RWB_H_TWIDTH = 8,
    RWB_H_LSB = 9,
    RWB_H_CWIDTH = 10,
    RWB_H_RSB = 11,
    RWB_H_XMIN = 12,
    RWB_H_XMAX = 13,
    RWB_H_YMIN = 14,
    RWB_H_YMAX = 15,
    RWB_H_UNIT = 16
};

// A float array seen as an array of 16- or 32-bit words (the sc record layer keeps its run words
// in x and its row table in y). Every access copies bytes, so the float array keeps its type.
template <typename Word>
class rwb_word_view {
public:
    rwb_word_view() = default;
    rwb_word_view(void *base, int words) : base_(static_cast<unsigned char *>(base)), words_(base ? words : 0) {}
    rwb_word_view(const rwb_word_view &) = default;
    rwb_word_view &operator=(const rwb_word_view &) = default;
    // A moved view goes with the array it sees: the vector it came from has handed its storage on too.
    rwb_word_view(rwb_word_view &&other) noexcept
        : base_(std::exchange(other.base_, nullptr)), words_(std::exchange(other.words_, 0))
    {
    }
    rwb_word_view &operator=(rwb_word_view &&other) noexcept
    {
        if (this != &other) {
            base_ = std::exchange(other.base_, nullptr);
            words_ = std::exchange(other.words_, 0);
        }
        return *this;
    }

    int size() const { return words_; }
    bool contains(int i) const { return i >= 0 && i < words_; }
    // Out-of-range reads give 0 and writes are dropped.
    Word get(int i) const
    {
        Word w = 0;
        if (contains(i))
            std::memcpy(&w, base_ + static_cast<size_t>(i) * sizeof(Word), sizeof(Word));
        return w;
    }
    void set(int i, Word w) const
    {
        if (contains(i))
            std::memcpy(base_ + static_cast<size_t>(i) * sizeof(Word), &w, sizeof(Word));
    }
    unsigned char *bytes() const { return base_; }

private:
    unsigned char *base_ = nullptr;
    int words_ = 0;
};

// One character. The arrays are empty until first use (rwb_alloc); the header tells whether they
// exist. Fields are public because the glyph classes read and set number, count, width and lsb
// directly; everything else goes through the rwb_ functions.
struct rwb_buffer {
    rwb_buffer() = default;
    // A copy's word views would still see the original's arrays: copies go through rwb_copy.
    rwb_buffer(const rwb_buffer &) = delete;
    rwb_buffer &operator=(const rwb_buffer &) = delete;
    rwb_buffer(rwb_buffer &&) noexcept = default;
    rwb_buffer &operator=(rwb_buffer &&) noexcept = default;
    ~rwb_buffer() = default;

    std::vector<float> header;            // RWB_HEADER_VALUES values
    std::vector<int16_t> contours;        // contour table
    int contour_capacity = 0;             // words of the contour table
    std::vector<int16_t> codes;           // point codes
    std::vector<float> x;
    std::vector<float> y;
    std::vector<int32_t> selection;       // one flag per point or contour; empty = none
    int capacity = 0;                     // points the arrays hold
    rwb_word_view<int16_t> run_words;     // x seen as 16-bit words
    int run_word_capacity = 0;            // 2 * capacity
    rwb_word_view<int32_t> row_table;     // y seen as 32-bit words
    int row_table_capacity = 0;           // capacity
    int body_size = 0;                    // em size of the source font; 0 = not known
    int number = -1;                      // character number; -1 = none
    int count = 0;                        // points in use
    double width = 0.0;                   // advance width (master value)
    double lsb = 0.0;                     // left side bearing (master value)
    int open_start = 0;                   // start point of the contour being built
    uint32_t flags = 0;                   // outline kind, selection mode, build state
    int status = 0;                       // status of the last operation
};

// Lifecycle.
rwb_buffer *rwb_new();
void rwb_init(rwb_buffer *buffer);
void rwb_delete(rwb_buffer **buffer);
void rwb_free_arrays(rwb_buffer *buffer);
int rwb_alloc(rwb_buffer *buffer);
int rwb_resize(rwb_buffer *buffer, int mode, int n);
int rwb_clear(rwb_buffer *buffer);
int rwb_copy(rwb_buffer *dst, const rwb_buffer *src);
rwb_buffer *rwb_clone(const rwb_buffer *src);
int rwb_differs(const rwb_buffer *a, const rwb_buffer *b);

// Setting values.
int rwb_set_points(rwb_buffer *buffer, int n, const int16_t *codes, const float *x, const float *y);
int rwb_set_metrics(rwb_buffer *buffer, int number, double width, double lsb);
int rwb_set_body_size(rwb_buffer *buffer, int size);
void rwb_set_flags(rwb_buffer *buffer, uint32_t bits, int on);
int rwb_assign_flags(rwb_buffer *buffer, uint32_t value);
int rwb_set_outline_kind(rwb_buffer *buffer, int kind);
void rwb_set_selection_mode(rwb_buffer *buffer, int mode);
int rwb_update_header(rwb_buffer *buffer, int shift, int rebuild);
int rwb_build_contour_table(rwb_buffer *buffer);

// Accessors; none fails.
double rwb_width(const rwb_buffer *buffer);
double rwb_lsb(const rwb_buffer *buffer);
int16_t *rwb_point_types(rwb_buffer *buffer);
float *rwb_x(rwb_buffer *buffer);
float *rwb_y(rwb_buffer *buffer);
int rwb_body_size(const rwb_buffer *buffer, int default_size);
int rwb_char_number(const rwb_buffer *buffer);
int rwb_num_points(const rwb_buffer *buffer);
int rwb_capacity(rwb_buffer *buffer);
float rwb_xmin(const rwb_buffer *buffer);
float rwb_xmax(const rwb_buffer *buffer);
float rwb_ymin(const rwb_buffer *buffer);
float rwb_ymax(const rwb_buffer *buffer);
void rwb_bbox(const rwb_buffer *buffer, double *xmin, double *xmax, double *ymin, double *ymax);
uint32_t rwb_flags(const rwb_buffer *buffer);
int rwb_outline_kind(const rwb_buffer *buffer);
int rwb_selection_mode(const rwb_buffer *buffer);
int rwb_last_error(const rwb_buffer *buffer);
int rwb_not_found(const rwb_buffer *buffer);

// Flat copy: width and lsb (doubles), codes, x, y in the machine's byte order, 16 + 10 * count bytes.
int rwb_serialize(rwb_buffer *buffer, void *target, int *length);
int rwb_deserialize(rwb_buffer *buffer, const void *source, int *length);
