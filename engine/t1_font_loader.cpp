// Reads a Type 1 font file into memory and turns a PFB into the PFA byte layout.
#include "engine/t1_font_loader.h"

#include "engine/internal/prefault.h"
#include "glyphlib/byte_cursor.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Whole blocks are read in one call, the rest in a second one.
constexpr size_t read_block_size = 16384;
// The PFB test reads byte 0 and the two bytes at offset 6.
constexpr size_t pfb_test_size = 8;
constexpr uint8_t pfb_marker = 0x80;
constexpr uint8_t pfb_ascii = 1;
constexpr uint8_t pfb_binary = 2;
constexpr size_t pfb_header_size = 6;
// Font lengths are 32-bit values (PFB segment lengths, t1_source); a larger "file" (a directory
// reports LONG_MAX) is refused before any allocation.
constexpr uint64_t max_font_size = UINT32_MAX;

struct file_closer {
    void operator()(std::FILE *file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

int read_file(const char *path, std::unique_ptr<uint8_t[]> &data, size_t &length)
{
    file_handle file(std::fopen(path, "rb"));
    if (!file)
        return t1_load_not_opened;

    if (int rc = std::fseek(file.get(), 0, SEEK_END); rc != 0)
        return rc;
    long end = std::ftell(file.get());
    if (end < 0)
        return -1;
    if (int rc = std::fseek(file.get(), 0, SEEK_SET); rc != 0)
        return rc;

    if (static_cast<uint64_t>(end) > max_font_size)
        return t1_load_no_memory;
    auto size = static_cast<size_t>(end);
    auto buffer = t1_calloc(size);
    if (!buffer)
        return t1_load_no_memory;

    size_t blocks = size / read_block_size;
    size_t rest = size % read_block_size;
    if (blocks > 0 && std::fread(buffer.get(), read_block_size, blocks, file.get()) != blocks)
        return t1_load_blocks_short;
    if (rest > 0 && std::fread(buffer.get() + blocks * read_block_size, 1, rest, file.get()) != rest)
        return t1_load_rest_short;

    if (std::fclose(file.release()) != 0)
        return t1_load_close_failed;
    data = std::move(buffer);
    length = size;
    return t1_load_ok;
}

}  // namespace

std::unique_ptr<uint8_t[]> t1_calloc(size_t n)
{
    const size_t size = n == 0 ? 1 : n;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block)
        return block;
    // A font buffer is cleared here and then written in full.
    prefault_block(block.get(), size);
    std::memset(block.get(), 0, size);
    return block;
}

int t1_pfb_to_pfa(uint8_t *buffer, size_t length)
{
    byte_cursor bytes(buffer, length);
    if (bytes.size() < pfb_test_size)
        return 1;
    if (bytes.at_or(0, 0) != pfb_marker || !bytes.matches(6, "%!"))
        return 0;

    size_t write = 0;
    uint64_t total = 0;  // 64 bits: a forged segment length must not wrap the sum
    for (;;) {
        uint8_t marker = 0;
        uint8_t type = 0;
        uint32_t n = 0;
        if (!bytes.get(bytes.position(), marker) || marker != pfb_marker)
            return 1;
        if (!bytes.skip(1) || !bytes.read_u8(type))
            return 1;
        if (type != pfb_ascii && type != pfb_binary)
            return 0;
        if (!bytes.read_u32le(n))
            return 1;
        total += static_cast<uint64_t>(n) + pfb_header_size;
        if (total >= length)
            return 1;
        uint8_t *from = bytes.range(bytes.position(), n);
        if (from == nullptr)
            return 1;
        // The write position trails the read position by the headers removed so far.
        std::memmove(buffer + write, from, n);
        write += n;
        if (!bytes.skip(n))
            return 1;
    }
}

int t1_load_file(const t1_source &source, std::unique_ptr<uint8_t[]> &data, size_t &length)
{
    std::unique_ptr<uint8_t[]> buffer;
    size_t size = 0;
    if (source.path == nullptr || source.path[0] == '\0') {
        if (source.data == nullptr && source.length > 0)
            return t1_load_not_opened;
        size = source.length;
        buffer = t1_calloc(size);
        if (!buffer)
            return t1_load_no_memory;
        if (size > 0)
            std::memcpy(buffer.get(), source.data, size);
    } else if (int rc = read_file(source.path, buffer, size); rc != t1_load_ok) {
        return rc;
    }
    data = std::move(buffer);
    length = size;
    return t1_pfb_to_pfa(data.get(), length);
}
