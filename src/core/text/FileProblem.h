#pragma once

#include <QString>

// The operator's words for why a file could not be opened, read or written: the system's
// reason in Chinese, never a library's English text.
namespace FileProblem {

// The words for an errno value.
QString reason(int errorNumber);
// Why path cannot be opened (for reading, or for reading and writing): asked of the system
// again right after an open failed.
QString openReason(const QString &path, bool forWriting = false);
// An open file whose bytes the system could not give.
QString readReason();

} // namespace FileProblem
