#pragma once

#include <QString>
#include <QtGlobal>

#include <QByteArray>
#include <QByteArrayView>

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

// The pieces a list is written in, in order, each covering `lines` of the list: ranges of its
// buffer where its lines lie in file order (a pool), else the lines copied into *piece (a shuffled
// list). The skipped positions are left out. A callback returning false stops the walk, which
// then returns false. The checksum worked out before a save walks the same pieces.
bool forEachPiece(const EncodedLines &lines, bool trimSpaces, std::span<const qsizetype> skipped,
                  const std::function<bool(std::vector<QByteArrayView> &&ranges, qsizetype lines)> &onRanges,
                  const std::function<bool(QByteArray *piece, qsizetype lines)> &onPiece);

} // namespace ListLinesWriter
