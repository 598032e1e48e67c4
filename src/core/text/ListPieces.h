#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <span>
#include <vector>

class EncodedLines;

// A list's lines as the list file holds them (each followed by CR LF), cut into pieces of the
// stored bytes, so that the writer and the checksum see the same bytes without a second copy.
namespace ListPieces {

// The pieces a list is written in, in order, each covering `lines` of the list: ranges of its
// buffer where its lines lie in file order (a pool), else the lines copied into *piece (a shuffled
// list). The skipped positions are left out. A callback returning false stops the walk, which
// then returns false. A list file is written and its checksum worked out by walking the same pieces.
bool forEach(const EncodedLines &lines, bool trimSpaces, std::span<const qsizetype> skipped,
             const std::function<bool(std::vector<QByteArrayView> &&ranges, qsizetype lines)> &onRanges,
             const std::function<bool(QByteArray *piece, qsizetype lines)> &onPiece);

} // namespace ListPieces
