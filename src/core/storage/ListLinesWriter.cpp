#include "ListLinesWriter.h"

#include "CheckedFile.h"
#include "EncodedLines.h"
#include "ListPieces.h"

bool ListLinesWriter::write(CheckedFile &file, const EncodedLines &lines, bool trimSpaces, QString *error,
                            const std::function<void(qsizetype)> &afterPiece, std::span<const qsizetype> skipped)
{
    const auto written = [&](bool ok, qsizetype pieceLines) {
        if (ok && afterPiece)
            afterPiece(pieceLines);
        return ok;
    };
    return ListPieces::forEach(
        lines, trimSpaces, skipped,
        [&](std::vector<QByteArrayView> &&ranges, qsizetype pieceLines) {
            return written(file.writeRanges(lines.buffer(), std::move(ranges), error), pieceLines);
        },
        // The piece is hashed on another processor; its buffer comes back emptied (or another one's).
        [&](QByteArray *piece, qsizetype pieceLines) { return written(file.writePiece(piece, error), pieceLines); });
}
