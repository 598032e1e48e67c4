#pragma once

#include <cstddef>

// Large blocks (a list's bytes, its line positions) go back to the system when
// freed. glibc otherwise raises its threshold for mapping blocks after the first
// large free and serves the next lists from heaps it never shrinks, so a closed
// screen's lists kept their memory and an import then a draw held both.
namespace LargeAllocations {
// Call once at the start of the program, before any thread is started.
void returnToSystemWhenFreed();
// Asks the system for 2 MiB pages for the whole 2 MiB stretches of a fresh block (one
// of at least 2 MiB, before it is first written). Filling a list's buffer otherwise takes
// a page fault every 4 KiB, and in a virtual machine each costs about 10 us: 130 ms for
// a 43 MB list, against 10 ms with large pages. A block given wholeLargePagesCapacity
// gets them for its first and last stretch too. Only a hint: where the system has no
// large page to give, the block is served as before.
void preferLargePages(const void *block, size_t bytes);
// A capacity for a fresh block of at least bytes whose mapping, with the allocators'
// headers (headerBytes at most, 64 covers a QByteArray's and a vector's), is whole 2 MiB
// pages: the system then places it on a 2 MiB boundary, and every page of it can be large,
// its first and last too. Below 4 MiB, bytes.
size_t wholeLargePagesCapacity(size_t bytes, size_t elementBytes = 1);
// Gives back the memory of the whole pages in [begin, begin + bytes): a reserved tail that
// was never written, or written only by the system's 2 MiB page it lies in. They read as
// zeros afterwards, and take memory again only when written.
void releasePages(const void *begin, size_t bytes);
} // namespace LargeAllocations
