#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <span>
#include <vector>

class CheckedFile;
class EncodedLines;

// Writes a list's lines into a checked file as the list file holds them (each line followed by
// CR LF), a piece at a time: the stored bytes, copied range by range, so nothing is encoded and
// no second copy of the whole list is made.
namespace ListLinesWriter {

// afterPiece is told how many of the list's lines each piece covered, once it is written. The
// lines at the positions in skipped (ascending) are left out: a pool's taken lines.
[[nodiscard]] bool write(CheckedFile &file, const EncodedLines &lines, bool trimSpaces, QString *error,
                         const std::function<void(qsizetype lines)> &afterPiece = {},
                         std::span<const qsizetype> skipped = {});

} // namespace ListLinesWriter
