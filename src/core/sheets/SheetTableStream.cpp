#include "SheetTableStream.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 kMagic = 0x4c535231; // "LSR1"
constexpr quint32 kEnd = 0x454e4421;   // "END!"
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;

} // namespace

QByteArray SheetTableStream::encode(const SheetTable &table)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    out << kMagic << table.error << table.sheetNames << qint64(table.sheet) << qint64(table.rows.size());
    for (const SheetRow &row : table.rows) {
        out << qint64(row.number) << qint64(row.cells.size());
        for (const SheetCell &cell : row.cells)
            out << cell.text << cell.numeric;
    }
    out << kEnd;
    return bytes;
}

bool SheetTableStream::decode(const QByteArray &bytes, SheetTable *table)
{
    QDataStream in(bytes);
    in.setVersion(kVersion);
    quint32 magic = 0;
    qint64 sheet = 0;
    qint64 rows = 0;
    SheetTable read;
    in >> magic >> read.error >> read.sheetNames >> sheet >> rows;
    if (in.status() != QDataStream::Ok || magic != kMagic || rows < 0)
        return false;
    // Each row takes at least 16 bytes: a count beyond what is there is a broken stream.
    if (rows > bytes.size() / 16)
        return false;
    read.sheet = qsizetype(sheet);
    read.rows.reserve(qsizetype(rows));
    for (qint64 r = 0; r < rows; ++r) {
        SheetRow row;
        qint64 number = 0;
        qint64 cells = 0;
        in >> number >> cells;
        if (in.status() != QDataStream::Ok || cells < 0 || cells > bytes.size() / 5)
            return false;
        row.number = qsizetype(number);
        row.cells.reserve(qsizetype(cells));
        for (qint64 c = 0; c < cells; ++c) {
            SheetCell cell;
            in >> cell.text >> cell.numeric;
            row.cells.append(std::move(cell));
        }
        if (in.status() != QDataStream::Ok)
            return false;
        read.rows.append(std::move(row));
    }
    quint32 end = 0;
    in >> end;
    if (in.status() != QDataStream::Ok || end != kEnd || !in.atEnd())
        return false;
    *table = std::move(read);
    return true;
}
