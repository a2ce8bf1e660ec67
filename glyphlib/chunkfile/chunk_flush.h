// Writing a chunked font back and keeping its layout in order: the flush for a font on the file and
// for one held in memory, making room for the metadata in front of the data, and the tidy-up of every
// opening for writing, which rewrites disordered files through a temporary file.
#pragma once

#include <cstdio>

#include "glyphlib/chunkfile/chunk_font_file.h"

[[nodiscard]] int chunk_file_flush(chunk_font &font);
// Makes the working copy of a font worked on in the file (or leaving its memory area): the whole font,
// compact, in a temporary file beside it, which takes every later change until a flush puts it in the
// font's place. Nothing when the font has one already.
[[nodiscard]] int chunk_start_working_copy(chunk_font &font);
// Puts a compact copy of the font as it stands in the place of its working copy, leaving behind the
// gaps that replaced and deleted records left; nothing without a working copy. On failure the
// working copy stays as it was.
[[nodiscard]] int chunk_compact_working_copy(chunk_font &font);
// Writes a created font record whole into a new file at path, which appears there complete or not at
// all, and keeps that file's stream; 5 when a file is at path by then.
[[nodiscard]] int chunk_create_file(chunk_font &font, const char *path);
[[nodiscard]] int chunk_flush_file(chunk_font &font);
[[nodiscard]] int chunk_flush_memory(chunk_font &font);
// FDBL to TVDR one after another from offset 112 into the file, their places entered in the header.
[[nodiscard]] int chunk_write_images(chunk_font &font, std::FILE *file);
[[nodiscard]] int chunk_make_room(chunk_font &font);
[[nodiscard]] int chunk_file_rewrite(chunk_font &font);
// The whole font, compact, through a temporary file beside it that takes its place; what the
// tidy-up does with a font out of order, whatever its size.
[[nodiscard]] int chunk_rewrite_temp(chunk_font &font);
// 24 when two chunks with bytes share any, or one lies in the header's first header_length bytes.
[[nodiscard]] int chunk_check_overlaps(const chunk_font &font, uint64_t header_length);
