#include "HugePages.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

void HugePages::advise(void *data, qsizetype size)
{
#if defined(Q_OS_LINUX)
    constexpr qsizetype kHuge = 2 * 1024 * 1024;
    if (size < 2 * kHuge)
        return;
    // Only whole pages inside the buffer; the advice is a hint, so a refusal changes nothing.
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr begin = (quintptr(data) + page - 1) & ~(page - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(page - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}
