// Records shared by the CFF reader, the Type 2 interpreter and the CFF writer: the Top and font
// dictionaries, glyph identity and metrics, and the memory, stream and glyph callback tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MemStream;

// Status codes of the CFF layer (reader and writer); 0 is success.
constexpr int cff_ok = 0;
constexpr int cff_err_no_memory = 1;      // an allocation failed
constexpr int cff_err_stream = 2;         // a stream could not be opened, read or written
constexpr int cff_err_not_cff = 3;        // neither an sfnt with a 'CFF ' table nor a bare CFF
constexpr int cff_err_damaged = 4;        // a table, INDEX, DICT, charset or FDSelect is broken
constexpr int cff_err_no_font = 5;        // no font begun
constexpr int cff_err_no_glyph = 6;       // glyph index not in the font
constexpr int cff_err_charstring = 7;     // a charstring is broken (bad operator, stack, subroutine)
constexpr int cff_err_budget = 8;         // a charstring runs longer than any real glyph
constexpr int cff_err_limit = 9;          // written data would break a limit of the format
constexpr int cff_err_sequence = 10;      // writer steps called out of order
constexpr int cff_err_outline = 11;       // a glyph draws more than any real glyph (type2_max_units)

// A text of the font. The dictionary copy owns its texts; the flag records that, as the copy's
// clean-up frees only owned ones.
struct cff_string {
    std::string text;
    bool present = false;
    bool owned = false;
};

// Texts of the Top dictionary, in this order.
enum cff_top_string : std::size_t {
    cff_str_version,
    cff_str_notice,
    cff_str_copyright,
    cff_str_full_name,
    cff_str_family_name,
    cff_str_weight,
    cff_str_postscript,
    cff_str_base_font_name,
    cff_str_font_name,
    cff_str_registry,
    cff_str_ordering,
    cff_str_cid_font_name,
    cff_top_string_count
};

// A number that a dictionary may leave out; the writer writes only the given ones.
struct cff_number {
    double value = 0.0;
    bool present = false;
};

// Private DICT values. The blue and snap arrays hold absolute values (the DICT stores BlueValues and
// its kin as deltas).
struct cff_private {
    std::vector<double> blue_values;
    std::vector<double> other_blues;
    std::vector<double> family_blues;
    std::vector<double> family_other_blues;
    std::vector<double> stem_snap_h;
    std::vector<double> stem_snap_v;
    cff_number std_hw;
    cff_number std_vw;
    cff_number blue_scale;
    cff_number blue_shift;
    cff_number blue_fuzz;
    cff_number force_bold;
    cff_number language_group;
    cff_number expansion_factor;
    cff_number initial_random_seed;
    double default_width_x = 0.0;
    double nominal_width_x = 0.0;
};

// The FontMatrix of a dictionary that gives none: 1000 units to the em.
constexpr std::array<double, 6> cff_default_font_matrix{0.001, 0.0, 0.0, 0.001, 0.0, 0.0};

// One font dictionary: the font's own Private values for a name-keyed font, one entry of the
// FDArray for a CID-keyed one.
struct cff_font_dict {
    cff_string font_name;
    std::array<double, 6> font_matrix = cff_default_font_matrix;
    bool has_font_matrix = false;
    cff_private priv;
};

// The Top dictionary with what the glue and the writer use. The constructor sets the numbers that
// have a default to the defaults of the Top DICT field table (cff_top_fields.h), so that a record
// nobody filled is one the writer leaves those numbers out of.
struct cff_top_dict {
    cff_top_dict();

    std::array<cff_string, cff_top_string_count> strings;
    std::array<double, 4> font_bbox{};
    std::array<double, 6> font_matrix = cff_default_font_matrix;
    bool has_font_matrix = false;
    double is_fixed_pitch{};
    double italic_angle{};
    double underline_position{};
    double underline_thickness{};
    double paint_type{};
    double stroke_width{};
    cff_number unique_id;
    bool cid = false;
    double cid_supplement = 0.0;
    double cid_font_version{};
    double cid_font_revision{};
    double cid_count{};
    cff_number uid_base;
    int32_t num_glyphs = 0;
    std::vector<cff_font_dict> fd_array;
};

// Identity of one glyph as the reader hands it to the glyph callbacks.
constexpr uint32_t glyph_flag_cid = 1;
struct glyph_info {
    uint32_t flags = 0;
    const char *name = nullptr;  // glyph name of a name-keyed font; not owned
    uint16_t cid = 0;
    uint8_t fd = 0;
    uint16_t gid = 0;
};

// Advance width and bounds of a glyph's outline (control points inside the curve's own extent left out).
struct glyph_metrics {
    int32_t flags = 0;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float advance = 0.0f;
    // Working state of the metrics callbacks.
    bool has_point = false;
    double current_x = 0.0;
    double current_y = 0.0;
};

// Values of the stem callback's flags word.
constexpr int glyph_stem_vertical = 1;   // a vertical stem (x edges), else horizontal
constexpr int glyph_stem_hintmask = 2;   // a declared stem restated because a hintmask selects it
constexpr int glyph_stem_cntrmask = 4;   // a declared stem restated because a counter mask selects it

// What the beg handler answers.
constexpr int glyph_continue = 0;
constexpr int glyph_skip = 1;

// The glyph callback table, 13 entries: two contexts, the glyph info, ten handlers. A missing
// handler is skipped. Coordinates are absolute; stems give their two edges in charstring order.
struct glyph_callbacks {
    void *direct_ctx = nullptr;
    void *indirect_ctx = nullptr;
    glyph_info *info = nullptr;
    int (*beg)(glyph_callbacks *cb, glyph_info *info) = nullptr;
    void (*width)(glyph_callbacks *cb, float advance) = nullptr;
    void (*move)(glyph_callbacks *cb, float x, float y) = nullptr;
    void (*line)(glyph_callbacks *cb, float x, float y) = nullptr;
    void (*curve)(glyph_callbacks *cb, float x1, float y1, float x2, float y2, float x3, float y3) = nullptr;
    void (*stem)(glyph_callbacks *cb, int flags, float edge0, float edge1) = nullptr;
    void (*flex)(glyph_callbacks *cb, float depth, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, float x5, float y5, float x6, float y6) = nullptr;
    // Operators without a drawing handler: hintmask (19) and cntrmask (20) with their mask bytes.
    void (*genop)(glyph_callbacks *cb, int count, const float *args, int op) = nullptr;
    // An endchar that composes an accented glyph; the components follow through move, line and curve.
    void (*seac)(glyph_callbacks *cb, float adx, float ady, int bchar, int achar) = nullptr;
    void (*end)(glyph_callbacks *cb) = nullptr;
};

// Memory served to the reader and the writer.
struct mem_callbacks {
    void *ctx = nullptr;
    void *(*manage)(mem_callbacks *cb, void *block, std::size_t size) = nullptr;
};

// Stream ids the reader and writer ask for.
constexpr int stream_id_source = 5;
constexpr int stream_id_destination = 11;
constexpr int stream_id_temporary = 12;

// In-memory streams served to the reader and the writer.
struct stream_callbacks {
    void *direct_ctx = nullptr;
    void *indirect_ctx = nullptr;
    MemStream *(*open)(stream_callbacks *cb, int id, std::size_t size_hint) = nullptr;
    int (*seek)(stream_callbacks *cb, MemStream *stream, int64_t offset) = nullptr;
    int64_t (*tell)(stream_callbacks *cb, MemStream *stream) = nullptr;
    std::size_t (*read)(stream_callbacks *cb, MemStream *stream, const uint8_t **bytes) = nullptr;
    std::size_t (*write)(stream_callbacks *cb, MemStream *stream, std::size_t count, const uint8_t *bytes) = nullptr;
    int (*status)(stream_callbacks *cb, MemStream *stream) = nullptr;
    int (*close)(stream_callbacks *cb, MemStream *stream) = nullptr;
};

// Defaults of the format for a Top dictionary, a font dictionary and a glyph info.
void absfont_init_top_dict(cff_top_dict &top);
void absfont_init_font_dict(cff_font_dict &fd);
void absfont_init_glyph_info(glyph_info &info);

// The metrics callbacks: direct context a glyph_metrics record; beg keeps the info in the table.
const glyph_callbacks &absfont_metrics_callbacks();
