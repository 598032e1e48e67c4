#pragma once

#include <QtGlobal>

// Asks the kernel to back a large buffer with 2 MiB pages: filling a list file's
// buffer then takes a few hundred page faults instead of ten thousands.
namespace HugePages {
void advise(void *data, qsizetype size);
}
