// The glyph library's status codes, one family per layer: the character buffer and its font
// functions (RWB_), the block font file (RWS_BLOCK_) and the chunked font file (CHUNK_). Each layer
// returns its own family, and the font handles pass on what the layer below them returned.
#pragma once

// Status codes of the buffer and font functions.
constexpr int RWB_OK = 0;
constexpr int RWB_NO_MEMORY = 100;
constexpr int RWB_NO_FONT = 101;
constexpr int RWB_NO_BUFFER = 102;
constexpr int RWB_NO_UNIT = 103;
constexpr int RWB_BAD_FORMAT = 104;
constexpr int RWB_CAPACITY = 105;
constexpr int RWB_BUILD_STATE = 106;
constexpr int RWB_TARGET_SMALL = 107;
constexpr int RWB_BAD_FLAT_DATA = 108;
constexpr int RWB_EMPTY_CONTOUR = 109;
constexpr int RWB_NOT_AVAILABLE = 110;
// The file layers' "character not in the font".
constexpr int RWB_NOT_FOUND = 18;

// Status codes of the block layer (shared by the directory, the record access and the codecs).
constexpr int RWS_BLOCK_OK = 0;
constexpr int RWS_BLOCK_NO_ACCESS = 1;     // exists but may not be read (or written, mode 1)
constexpr int RWS_BLOCK_NO_FILE = 2;       // does not exist or cannot be opened
constexpr int RWS_BLOCK_READ_FAILED = 3;   // a block cannot be read, or stored data is damaged
constexpr int RWS_BLOCK_WRITE_FAILED = 4;  // a block cannot be written
constexpr int RWS_BLOCK_BAD_UNIT = 5;      // unit outside 1..99, or the file cannot be created
constexpr int RWS_BLOCK_CAPACITY = 17;     // an array, the header area or the directory is too small
constexpr int RWS_BLOCK_NOT_FOUND = 18;    // character not found, no next or previous, empty directory
constexpr int RWS_BLOCK_PRESENT = 19;      // character already present (NEW)
constexpr int RWS_BLOCK_SC_UNIT = 21;      // sc record with a unit above 1
constexpr int RWS_BLOCK_LOCKED = 26;       // a second writer: the font is open for writing elsewhere

// Status codes of the chunked layer.
constexpr int CHUNK_OK = 0;
constexpr int CHUNK_SHORT_READ = 3;
constexpr int CHUNK_SHORT_WRITE = 4;
constexpr int CHUNK_OPEN_FAILED = 5;
constexpr int CHUNK_NOT_REMOVED = 9;
constexpr int CHUNK_NOT_RENAMED = 10;
constexpr int CHUNK_NOT_IN_MEMORY = 16;
constexpr int CHUNK_NO_MEMORY = 17;
constexpr int CHUNK_NOT_FOUND = 18;
constexpr int CHUNK_EXISTS = 19;
constexpr int CHUNK_TIDY_FAILED = 20;
constexpr int CHUNK_EMPTY_PATH = 21;
constexpr int CHUNK_READ_ONLY = 22;
constexpr int CHUNK_SEEK_FAILED = 23;
constexpr int CHUNK_BAD_TABLE = 24;
constexpr int CHUNK_LOCKED = 26;       // a second writer: the font is open for writing elsewhere (readers may open it)
constexpr int CHUNK_CAPACITY = 30;
constexpr int CHUNK_NO_DATA = 50;
constexpr int CHUNK_KEY_WIDTH = 60;
constexpr int CHUNK_BAD_RECORD = 61;
constexpr int CHUNK_NO_NUMBER = 62;
constexpr int CHUNK_DIFFERS = 9999;
// Status for a call without a font record (the buffer layer's "no font").
constexpr int CHUNK_NO_FONT = 101;
