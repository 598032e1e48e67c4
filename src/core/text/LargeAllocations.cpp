#include "LargeAllocations.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <cstdint>

void LargeAllocations::returnToSystemWhenFreed()
{
#if defined(__GLIBC__)
    // Setting the threshold fixes it (glibc no longer moves it), so every block of
    // 256 KiB or more is mapped on its own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

namespace {
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
constexpr std::uintptr_t kPage = 4096;
// What the allocators put before and after a block in its mapping, at most.
constexpr size_t kHeaderBytes = 64;
#if defined(__linux__)
// Linux 6.1 and later; glibc 2.36's headers do not name it yet. An older system refuses it.
constexpr int kCollapse = 25; // MADV_COLLAPSE
#endif
} // namespace

void LargeAllocations::preferLargePages(const void *block, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kLargePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = start + bytes;
    // A block that starts in the first small page of a 2 MiB stretch (or ends in its last) is
    // the whole mapping there: what lies beside it in that page is its allocator's header.
    std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    if ((start & ~(kPage - 1)) == (start & ~(kLargePage - 1)))
        first = start & ~(kLargePage - 1);
    std::uintptr_t last = end & ~(kLargePage - 1);
    if (((end + kPage - 1) & ~(kPage - 1)) == ((end + kLargePage - 1) & ~(kLargePage - 1)))
        last = (end + kLargePage - 1) & ~(kLargePage - 1);
    if (last <= first)
        return;
    madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // a hint: refused is fine
    // The allocator has already written its header in the first small page, which would
    // leave that stretch to small pages: it is made one large page now, before it is filled.
    if (first < start)
        madvise(reinterpret_cast<void *>(first), kLargePage, kCollapse);
#else
    (void)block;
    (void)bytes;
#endif
}

size_t LargeAllocations::wholeLargePagesCapacity(size_t bytes, size_t elementBytes)
{
    const size_t wanted = bytes * elementBytes;
    if (wanted < kLargePage)
        return bytes;
    const size_t mapping = (wanted + kHeaderBytes + kLargePage - 1) & ~(kLargePage - 1);
    return (mapping - kHeaderBytes) / elementBytes;
}

void LargeAllocations::releasePages(const void *begin, size_t bytes)
{
#if defined(__linux__)
    constexpr std::uintptr_t page = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
#else
    (void)begin;
    (void)bytes;
#endif
}
