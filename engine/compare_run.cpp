// The engine's entry: runs one comparison of two Type 1 fonts from the banner to the end line of the
// report, with the font-wide values, the character loop and the list of second-font-only characters.
#include "engine/t1diff.h"

#include "engine/char_compare.h"
#include "engine/compare_run.h"
#include "engine/digitization_match.h"
#include "engine/t1_font_loader.h"
#include "engine/t1_font_values.h"
#include "engine/t1_private_parser.h"

#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace {

// GetVals reads at most this many numbers of one font-wide value.
constexpr int font_value_limit = 100;
constexpr size_t report_buffer_size = 1 << 16;
constexpr const char *font_value_keys[] = {"FontBBox", "BlueValues", "StdHW", "StdVW", "StemSnapH", "StemSnapV"};

const char *text_or_empty(const char *text) { return text != nullptr ? text : ""; }

void write_banner(std::FILE *report, const char *first_path, const char *second_path, const char *report_path,
                  const t1_run_options &options)
{
    std::fprintf(report, "HVN_Zendiffo 2.0 Orvo - List differences in PostScript-T1 fonts\n");
    std::fprintf(report, "%s\n", std::string(69, '-').c_str());
    std::fprintf(report, "Made for HVN by the Zendiffo Orvo developers\n");
    std::fprintf(report, "All rights reserved by the authors\n");
    std::fprintf(report, "%s\n", std::string(54, '-').c_str());
    std::fprintf(report, "Comparing:\n");
    std::fprintf(report, "%s (\"first\" font) \n", first_path);
    std::fprintf(report, "%s (\"second\" font) \n\n", second_path);
    std::time_t now = std::time(nullptr);
    const char *date = std::ctime(&now);
    std::fprintf(report, "Date %s\n", date != nullptr ? date : "\n");
    std::fprintf(report, "This logfile's name is %s\n", report_path);
    if (options.plot)
        std::fprintf(report, "Plot files are stored in %s\n", options.plot_directory);
    else
        std::fprintf(report, "No plots files were created\n");
    std::fprintf(report, "\n%s\n\n", std::string(54, '-').c_str());
}

// Reads, decrypts and indexes one font; false after writing the failure line.
[[nodiscard]] bool read_font(std::FILE *report, t1_font_side &side)
{
    t1_source source;
    source.path = side.path;
    if (t1_load_file(source, side.data, side.length) != t1_load_ok) {
        std::fprintf(report, "+++ error reading type1-font %s\n", side.path);
        return false;
    }
    // The clear text is searched as NUL-terminated text.
    if (side.length > 0)
        side.data[side.length - 1] = '\0';
    if (t1_parse_private(side.data.get(), side.length, side.font) != 0) {
        std::fprintf(report, "+++ error decrypting type1-font %s\n", side.path);
        return false;
    }
    side.stems.resize(side.font.subrs.size());
    for (size_t i = 0; i < side.font.subrs.size(); ++i) {
        const t1_subr &subr = side.font.subrs[i];
        side.stems[i].number = subr.number;
        CollectStems(subr.data, subr.length, side.stems[i]);
    }
    return true;
}

void compare_font_values(std::FILE *report, const t1_run &run)
{
    std::vector<int32_t> first_values;
    std::vector<int32_t> second_values;
    for (const char *key : font_value_keys) {
        std::fprintf(report, "Comparing %s ......", key);
        std::string slash_key = std::string("/") + key;
        int first_count = 0;
        int second_count = 0;
        if (GetVals(run.first.data.get(), run.first.length, slash_key.c_str(), first_values, font_value_limit,
                    first_count) != 0) {
            std::fprintf(report, "Cannot find correct values for %s in first font.\n", key);
            continue;
        }
        if (GetVals(run.second.data.get(), run.second.length, slash_key.c_str(), second_values, font_value_limit,
                    second_count) != 0) {
            std::fprintf(report, "Cannot find correct values for %s in second font.\n", key);
            continue;
        }
        if (first_values == second_values) {
            std::fprintf(report, " identical.\n");
            continue;
        }
        if (run.options.mode == SummaryOnly) {
            std::fprintf(report, " different. \n");
            continue;
        }
        std::fprintf(report, " different: \n");
        for (int32_t v : first_values)
            std::fprintf(report, "%s first font %d\n", key, static_cast<int>(v));
        for (int32_t v : second_values)
            std::fprintf(report, "%s second font %d\n", key, static_cast<int>(v));
    }
}

[[nodiscard]] bool allocate_character_arrays(t1_run &run)
{
    try {
        for (t1_font_side *side : {&run.first, &run.second}) {
            side->points = zeroed_array<t1_point>(t1_point_store_size);
            side->font.points = side->points.data();
            side->font.point_capacity = t1_point_store_size;
            t1_char_arrays &a = side->arrays;
            if (t1_allocate_hints(a.hints, t1_hint_capacity) != 0)
                return false;
            a.codes = zeroed_array<int16_t>(t1_comparison_capacity);
            a.x = zeroed_array<float>(t1_comparison_capacity);
            a.y = zeroed_array<float>(t1_comparison_capacity);
            a.ignore = zeroed_array<int16_t>(t1_comparison_capacity);
            a.found = zeroed_array<uint8_t>(t1_comparison_capacity);
            a.contour_table = zeroed_array<int16_t>(t1_contour_table_words);
        }
        run.seen.assign(run.second.font.charstrings.size(), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

[[nodiscard]] bool read_font_matrix(t1_font_side &side)
{
    std::string_view text(reinterpret_cast<const char *>(side.data.get()), side.length);
    std::array<double, 6> &m = side.matrix;
    return t1_font_matrix(text, m[0], m[1], m[2], m[3], m[4], m[5]) == 0;
}

bool name_selected(const char *name, const char *const *names, int count)
{
    if (count <= 0)
        return true;
    if (names == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr && std::strcmp(names[i], name) == 0)
            return true;
    }
    return false;
}

// Everything between the banner and the end line; returns on every exit, the end line follows.
void run_comparison(t1_run &run, const char *const *names, int name_count)
{
    std::FILE *report = run.report;
    if (!read_font(report, run.first) || !read_font(report, run.second))
        return;
    compare_font_values(report, run);
    if (!allocate_character_arrays(run)) {
        std::fprintf(report, "+++ allocation error\n");
        return;
    }
    if (!read_font_matrix(run.first) || !read_font_matrix(run.second)) {
        std::fprintf(report, "+++ error finding FontMatrix\n");
        return;
    }

    const t1_font &first = run.first.font;
    const t1_font &second = run.second.font;
    std::fprintf(report, "\nNumber of characters: \n%d chars in first font \n%d chars in second font\n",
                 first.stored_count, second.stored_count);
    std::fprintf(report, "\nChecking characters ......\n");

    for (int i = 0; i < first.stored_count; ++i) {
        const t1_charstring_entry &entry = first.charstrings[static_cast<size_t>(i)];
        if (!name_selected(entry.name, names, name_count))
            continue;
        std::fprintf(report, "\n\nProcessing character %d,  CharacterName \"%s\"\n", i, entry.name);
        int found = -1;
        for (int j = 0; j < second.stored_count; ++j) {
            const char *name = second.charstrings[static_cast<size_t>(j)].name;
            // The first byte rules out almost every entry before a full comparison is needed.
            if (name[0] == entry.name[0] && std::strcmp(name, entry.name) == 0) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            std::fprintf(report, "Could not find char \"%s\" in second font.\n", entry.name);
            continue;
        }
        run.seen[static_cast<size_t>(found)] = 1;
        if (CompareCharacterPair(run, i, found) == t1_pair_outcome::end_run)
            return;
    }

    if (name_count <= 0) {
        for (int j = 0; j < second.stored_count; ++j) {
            if (run.seen[static_cast<size_t>(j)] == 0)
                std::fprintf(report, "Character only in second font, not compared : %s\n",
                             second.charstrings[static_cast<size_t>(j)].name);
        }
    }
}

}  // namespace

int CompareT1Fonts(const char *firstFontPath, const char *secondFontPath, const char *reportPath, int mode,
                   int plotFlag, int svgFlag, int marksFlag, int listingFlag, const char *const *characterNames,
                   int nameCount, const char *plotDirectory, T1MessageCallback messageCallback)
{
    (void)messageCallback;  // handed on by the caller; the engine reports into the report file only
    reportPath = text_or_empty(reportPath);
    std::FILE *report = std::fopen(reportPath, "w");
    if (report == nullptr) {
        std::fprintf(stderr, "logfile %s could not be opened.\n", reportPath);
        return 1;
    }
    // Reports of differing fonts run to many thousand short lines.
    std::setvbuf(report, nullptr, _IOFBF, report_buffer_size);

    try {
        t1_run run;
        run.report = report;
        run.options.mode = mode == IgnoreControlPoints || mode == IgnoreCurves || mode == SummaryOnly ? mode
                                                                                                    : CompareAllDigs;
        run.options.plot = plotFlag != 0;
        run.options.svg = svgFlag == 1;
        run.options.marks = marksFlag != 0;
        run.options.listing = listingFlag == 1;
        run.options.plot_directory = text_or_empty(plotDirectory);
        run.first.path = text_or_empty(firstFontPath);
        run.second.path = text_or_empty(secondFontPath);
        write_banner(report, run.first.path, run.second.path, reportPath, run.options);
        run_comparison(run, characterNames, nameCount);
    } catch (const std::exception &) {
        // Only memory can run out in here; whatever was allocated is released on the way out.
        std::fprintf(report, "+++ allocation error\n");
    }
    std::fprintf(report, "\nEnd of report. \n");
    std::fclose(report);
    return 0;
}
