// The process-wide unit table: which unit numbers are taken, and the open file that a block font
// keeps under its unit. It sits below the block font file and the font handles, which both use it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Unit numbers run from 0 to 99; 0 is never handed out.
constexpr int RWS_UNIT_COUNT = 100;
constexpr int RWS_MIN_UNIT = 1;
constexpr int RWS_MAX_UNIT = RWS_UNIT_COUNT - 1;

struct rws_file_closer {
    void operator()(std::FILE *file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using rws_file_ptr = std::unique_ptr<std::FILE, rws_file_closer>;

// A block font's open file with what a rewrite through a temporary file needs to open it again.
struct rws_unit_file {
    rws_file_ptr file;
    std::string path;
    bool writable = false;
};

// Frees every unit (closing the files held there).
void rws_init_units();
// A requested unit 1..99 that is free comes back unchanged; a taken one, or one outside 0..99,
// gives 0; 0 asks for the highest free unit. 0 when none is free.
int rws_find_unit(int unit);

bool rws_unit_valid(int unit);
bool rws_unit_taken(int unit);
// Puts an open file under the unit, closing whatever the unit held before.
void rws_unit_attach(int unit, rws_unit_file file);
// Marks the unit as taken by a font whose layer keeps its own file (the chunked font file).
void rws_unit_mark_chunked(int unit);
// The block font file open under the unit, or null.
rws_unit_file *rws_unit_open_file(int unit);
// Frees the unit, closing its file.
void rws_unit_release(int unit);
