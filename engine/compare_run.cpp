// The engine's entry: runs one comparison of two Type 1 fonts from the banner to the end line of the
// report, with the font-wide values, the character loop and the list of second-font-only characters.
#include "engine/t1diff.h"

#include "engine/char_compare.h"
#include "engine/digitization_match.h"
#include "engine/internal/char_compare.h"
#include "engine/plot_writer.h"
#include "engine/t1_font_loader.h"
#include "engine/t1_font_values.h"
#include "engine/t1_private_parser.h"
#include "glyphlib/file_write_back.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// GetVals reads at most this many numbers of one font-wide value.
constexpr int font_value_limit = 100;
constexpr const char *font_value_keys[] = {"FontBBox", "BlueValues", "StdHW", "StdVW", "StemSnapH", "StemSnapV"};

const char *text_or_empty(const char *text) { return text != nullptr ? text : ""; }

// One comparison run: what its character pairs compare and write into, and what the run alone keeps.
struct t1_run {
    explicit t1_run(const t1_compare_options &options) : pairs(options) {}

    t1_char_comparison pairs;
    std::vector<uint8_t> seen;  // per stored second-font entry: a first-font character found it
    // The second font's stored entries by name, built once per run: for each name the first
    // entry, the one a search in file order finds. Open addressing in one block of entry indices
    // (-1 for an empty slot; a power of two of them), where a node-based map took an allocation
    // per name.
    std::vector<int32_t> second_by_name;
    // Where the run stopped, and the selected characters it took of those selected.
    CompareRunEnd end = CompareRunComplete;
    int32_t characters_taken = 0;
    int32_t characters_selected = 0;
};

// Reads, decrypts and indexes one font; false after writing the failure line.
[[nodiscard]] bool read_font(t1_report_writer &report, t1_font_side &side)
{
    t1_source source;
    source.path = side.path;
    side.read = t1_read_font(source, side);
    switch (side.read) {
    case t1_read_result::read:
        return true;
    case t1_read_result::not_loaded:
        report.font_not_read(side.path);
        return false;
    case t1_read_result::not_decrypted:
        report.font_not_decrypted(side.path, side.font.refused_table);
        return false;
    case t1_read_result::no_memory:
        report.allocation_error();
        return false;
    }
    return false;
}

void compare_font_values(t1_char_comparison &pairs)
{
    t1_report_writer &report = pairs.report;
    std::vector<int32_t> first_values;
    std::vector<int32_t> second_values;
    for (const char *key : font_value_keys) {
        report.font_value_key(key);
        std::string slash_key = std::string("/") + key;
        int first_count = 0;
        int second_count = 0;
        if (GetVals(pairs.first.data.get(), pairs.first.length, slash_key.c_str(), first_values, font_value_limit,
                    first_count) != 0) {
            report.font_value_missing(key, t1_font_role::first);
            continue;
        }
        if (GetVals(pairs.second.data.get(), pairs.second.length, slash_key.c_str(), second_values, font_value_limit,
                    second_count) != 0) {
            report.font_value_missing(key, t1_font_role::second);
            continue;
        }
        if (first_values == second_values) {
            report.font_values_identical();
            continue;
        }
        report.font_values_differ(pairs.options.mode == SummaryOnly);
        if (pairs.options.mode == SummaryOnly)
            continue;
        for (int32_t v : first_values)
            report.font_value(key, t1_font_role::first, v);
        for (int32_t v : second_values)
            report.font_value(key, t1_font_role::second, v);
    }
}

// The slot of name in the second font's name index: the one holding its entry, or the empty slot
// where it would go.
size_t name_slot(const t1_run &run, std::string_view name)
{
    const std::vector<int32_t> &slots = run.second_by_name;
    const std::vector<t1_charstring_entry> &entries = run.pairs.second.font.charstrings;
    const size_t mask = slots.size() - 1;
    for (size_t s = std::hash<std::string_view>{}(name) & mask;; s = (s + 1) & mask) {
        const int32_t entry = slots[s];
        if (entry < 0 || entries[static_cast<size_t>(entry)].name == name)
            return s;
    }
}

// Throws std::bad_alloc when memory runs out.
void build_name_index(t1_run &run)
{
    const t1_font &second = run.pairs.second.font;
    const auto stored = static_cast<size_t>(std::max<int16_t>(second.stored_count, 0));
    size_t size = 16;
    while (size < 2 * stored)
        size *= 2;
    run.second_by_name.assign(size, -1);
    // In file order: a later entry of a name finds the first one's slot taken and is left out.
    for (size_t j = 0; j < stored; ++j) {
        const size_t s = name_slot(run, second.charstrings[j].name);
        if (run.second_by_name[s] < 0)
            run.second_by_name[s] = static_cast<int32_t>(j);
    }
}

// The first stored entry of the second font with this name, or -1.
int32_t second_entry_named(const t1_run &run, std::string_view name)
{
    return run.second_by_name[name_slot(run, name)];
}

[[nodiscard]] bool allocate_run_arrays(t1_run &run)
{
    if (!t1_allocate_char_arrays(run.pairs))
        return false;
    try {
        run.seen.assign(run.pairs.second.font.charstrings.size(), 0);
        build_name_index(run);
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

// The caller's character names; empty when every character is compared.
std::unordered_set<std::string_view> selected_names(const char *const *names, int count)
{
    std::unordered_set<std::string_view> selected;
    for (int i = 0; names != nullptr && i < count; ++i) {
        if (names[i] != nullptr)
            selected.emplace(names[i]);
    }
    return selected;
}

// Where a run stops that could not read one of its fonts.
CompareRunEnd font_not_read_end(t1_read_result read, t1_font_role font)
{
    const bool first = font == t1_font_role::first;
    switch (read) {
    case t1_read_result::not_loaded:
        return first ? CompareFirstFontNotRead : CompareSecondFontNotRead;
    case t1_read_result::no_memory:
        return CompareMemoryRanOut;
    default:
        return first ? CompareFirstFontNotDecrypted : CompareSecondFontNotDecrypted;
    }
}

// Everything between the banner and the end line; returns on every exit, the end line follows. Every
// return before the end of the character loop records where the run stopped.
void run_comparison(t1_run &run, const char *const *names, int name_count)
{
    t1_char_comparison &pairs = run.pairs;
    t1_report_writer &report = pairs.report;
    if (!read_font(report, pairs.first)) {
        run.end = font_not_read_end(pairs.first.read, t1_font_role::first);
        return;
    }
    if (!read_font(report, pairs.second)) {
        run.end = font_not_read_end(pairs.second.read, t1_font_role::second);
        return;
    }
    compare_font_values(pairs);
    if (!allocate_run_arrays(run)) {
        report.allocation_error();
        run.end = CompareMemoryRanOut;
        return;
    }
    if (!read_font_matrix(pairs.first) || !read_font_matrix(pairs.second)) {
        report.font_matrix_missing();
        run.end = CompareFontMatrixMissing;
        return;
    }

    const t1_font &first = pairs.first.font;
    const t1_font &second = pairs.second.font;
    report.character_counts(first.stored_count, second.stored_count);

    const std::unordered_set<std::string_view> selected = selected_names(names, name_count);
    const auto is_selected = [&](const t1_charstring_entry &entry) {
        return name_count <= 0 || selected.count(entry.name) != 0;
    };
    for (int i = 0; i < first.stored_count; ++i) {
        if (is_selected(first.charstrings[static_cast<size_t>(i)]))
            ++run.characters_selected;
    }
    for (int i = 0; i < first.stored_count; ++i) {
        const t1_charstring_entry &entry = first.charstrings[static_cast<size_t>(i)];
        if (!is_selected(entry))
            continue;
        ++run.characters_taken;
        report.processing_character(i, entry.name);
        const int32_t found = second_entry_named(run, entry.name);
        if (found < 0) {
            report.character_not_found(entry.name);
            continue;
        }
        run.seen[static_cast<size_t>(found)] = 1;
        if (CompareCharacterPair(pairs, i, found) == t1_pair_outcome::end_run) {
            run.end = ComparePlotNotOpened;
            return;
        }
    }

    if (name_count <= 0) {
        for (int j = 0; j < second.stored_count; ++j) {
            if (run.seen[static_cast<size_t>(j)] == 0)
                report.only_in_second_font(second.charstrings[static_cast<size_t>(j)].name);
        }
    }
}

// The plot counts and the end of the latest run, for the caller to ask after it (the run itself
// returns one status only). The engine is not reentrant; its callers make one call at a time.
struct run_outcome {
    int plots_written = 0;
    int plots_not_written = 0;
    CompareRunEnd end = CompareRunComplete;
    int characters_taken = 0;
    int characters_selected = 0;
};
run_outcome latest_run;

void set_if_given(int *target, int value)
{
    if (target != nullptr)
        *target = value;
}

}  // namespace

void CompareT1FontsPlotCounts(int *written, int *notWritten)
{
    set_if_given(written, latest_run.plots_written);
    set_if_given(notWritten, latest_run.plots_not_written);
}

void CompareT1FontsRunEnd(int *end, int *charactersTaken, int *charactersSelected)
{
    set_if_given(end, latest_run.end);
    set_if_given(charactersTaken, latest_run.characters_taken);
    set_if_given(charactersSelected, latest_run.characters_selected);
}

int CompareT1Fonts(const char *firstFontPath, const char *secondFontPath, const char *reportPath, int mode,
                   int plotFlag, int svgFlag, int marksFlag, int listingFlag, const char *const *characterNames,
                   int nameCount, const char *plotDirectory, T1MessageCallback messageCallback)
{
    (void)messageCallback;  // handed on by the caller; the engine reports into the report file only
    // Its lines on the standard streams as much as its files: a stream at a file size limit, or a pipe
    // whose reader left, fails the write instead of ending the caller's process.
    const glyphlib::write_signals_held held;
    reportPath = text_or_empty(reportPath);
    // The one place the plot format is chosen; everything below draws with the format it is handed.
    const t1_plot_format &plot_format = svgFlag == 1 ? t1_svg_plot_format() : t1_postscript_plot_format();
    const t1_compare_options options{
        plot_format,
        mode == IgnoreControlPoints || mode == IgnoreCurves || mode == SummaryOnly ? mode : CompareAllDigs,
        plotFlag != 0,
        marksFlag != 0,
        listingFlag == 1,
        text_or_empty(plotDirectory),
    };
    latest_run = run_outcome{};
    bool opened = false;
    bool ran = false;
    bool written = false;
    bool earlier_lost = false;
    try {
        t1_run run(options);
        t1_char_comparison &pairs = run.pairs;
        t1_report_writer &report = pairs.report;
        if (!report.open(reportPath)) {
            std::fprintf(stderr, "logfile %s could not be opened.\n", reportPath);
            return CompareReportNotOpened;
        }
        opened = true;
        pairs.first.path = text_or_empty(firstFontPath);
        pairs.second.path = text_or_empty(secondFontPath);
        std::time_t now = std::time(nullptr);
        report.banner(pairs.first.path, pairs.second.path, reportPath, std::ctime(&now), options.plot,
                      options.plot_directory);
        try {
            run_comparison(run, characterNames, nameCount);
        } catch (const std::exception &) {
            // Only memory can run out in here; whatever was allocated is released on the way out.
            report.allocation_error();
            run.end = CompareMemoryRanOut;
        }
        report.end_of_report();
        latest_run = run_outcome{pairs.plots_written, pairs.plots_not_written, run.end, run.characters_taken,
                                 run.characters_selected};
        ran = true;
        written = report.close();
        earlier_lost = !written && report.earlier_report_lost();
    } catch (const std::exception &) {
        written = false;
        // Memory ran out before the run reached its end line.
        if (opened && !ran)
            latest_run.end = CompareMemoryRanOut;
    }
    if (!opened) {
        std::fprintf(stderr, "logfile %s could not be opened.\n", reportPath);
        return CompareReportNotOpened;
    }
    if (earlier_lost) {
        std::fprintf(stderr, "logfile %s could not be written, nor the earlier one written back.\n", reportPath);
        return CompareReportLost;
    }
    if (!written) {
        std::fprintf(stderr, "logfile %s could not be written.\n", reportPath);
        return CompareReportNotWritten;
    }
    return latest_run.plots_not_written > 0 ? ComparePlotsNotWritten : CompareDone;
}
