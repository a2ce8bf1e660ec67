// Backs a block that is about to be written in full with memory in one call, instead of one page
// fault per page on first touch: on the virtual machines measured a fault costs tens of microseconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

// Smaller blocks are left to fault in page by page: the call costs about what three faults do.
constexpr std::size_t prefault_min_bytes = std::size_t{16} << 10;

// Only a hint: where the system cannot do it (before Linux 5.14) the pages fault in as before.
inline void prefault_block(void *start, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (start == nullptr || bytes < prefault_min_bytes)
        return;
    const long page_size = sysconf(_SC_PAGESIZE);
    if (page_size <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(page_size);
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    // Whole pages inside the block only: the pages it shares with its neighbours are theirs too.
    const std::uintptr_t begin = (first + page - 1) & ~(page - 1);
    const std::uintptr_t end = (first + bytes) & ~(page - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}
