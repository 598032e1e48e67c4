#include "LargeAllocations.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void LargeAllocations::returnToSystemWhenFreed()
{
#if defined(__GLIBC__)
    // Setting the threshold fixes it (glibc no longer moves it), so every block of
    // 256 KiB or more is mapped on its own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}
