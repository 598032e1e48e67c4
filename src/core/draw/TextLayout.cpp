#include "TextLayout.h"

#include "ByteScan.h"
#include "TextFile.h"

namespace {

// Characters, not UTF-16 units: a rare name character outside the BMP counts once.
qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Length in UTF-16 units of the first character of text.
qsizetype firstCharacterLength(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return 2;
    return text.isEmpty() ? 0 : 1;
}

} // namespace

int TextLayout::gbkWidth(QByteArrayView gb18030, int *characters)
{
    // ASCII takes one column; every other character (two or four bytes) two.
    if (ByteScan::isAscii(gb18030)) {
        if (characters)
            *characters = int(gb18030.size());
        return int(gb18030.size());
    }
    int width = 0;
    int count = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(gb18030.data());
    const qsizetype size = gb18030.size();
    qsizetype i = 0;
    while (i < size) {
        ++count;
        if (data[i] < 0x80) {
            ++width;
            ++i;
            continue;
        }
        width += 2;
        const bool fourBytes = i + 1 < size && data[i + 1] >= 0x30 && data[i + 1] <= 0x39;
        i += fourBytes ? 4 : 2;
    }
    if (characters)
        *characters = count;
    return width;
}

int TextLayout::gbkWidth(QStringView text)
{
    int width = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            width += 1;
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        width += 2;
    }
    return width;
}

QString TextLayout::PadToWidth(const QString &text, int width)
{
    const int missing = width - gbkWidth(text);
    if (missing <= 0)
        return text;
    return text + QString(missing, u' ');
}

QString TextLayout::SpaceOutName(const QString &name)
{
    if (characterCount(name) != 2)
        return name;
    const qsizetype first = firstCharacterLength(name);
    return name.first(first) + QStringLiteral("  ") + name.sliced(first);
}

QString TextLayout::NumberText(int number)
{
    if (number < 0)
        return QString::number(number);
    return u' ' + QString::number(number);
}

QString TextLayout::DrawRow(int number, const QString &recordLine)
{
    const Pieces pieces = RecordPieces(recordLine);
    const QString row = PadToWidth(NumberText(number), 6) + u' ' + SpaceOutName(pieces.name) + QStringLiteral("  ") +
                        PadToWidth(pieces.idNumber, 18) + QStringLiteral("  ") + pieces.community;
    return TextFile::trimSpaces(row);
}

QString TextLayout::ResultLine(const QString &recordLine)
{
    const Pieces pieces = RecordPieces(recordLine);
    return SpaceOutName(pieces.name) + QStringLiteral("  ") + PadToWidth(pieces.idNumber, 18) + QStringLiteral("  ") +
           pieces.community;
}

QString TextLayout::HouseDrawRow(int number, const QString &recordLine, const QString &house)
{
    const Pieces pieces = RecordPieces(recordLine);
    const QString row = PadToWidth(NumberText(number), 4) + u' ' + SpaceOutName(pieces.name) + u' ' +
                        PadToWidth(pieces.idNumber, 18) + u' ' + PadToWidth(pieces.community, 9) + u' ' +
                        TextFile::trimSpaces(house);
    return TextFile::trimSpaces(row);
}

QString TextLayout::WinnerRowWithoutHouse(int number, const QString &recordLine)
{
    return HouseDrawRow(number, recordLine, QString());
}

QString TextLayout::Title(const QString &titlePrefix, int batchNumber)
{
    return titlePrefix + QString::number(batchNumber) + QStringLiteral("组摇号");
}

QString TextLayout::DrawHeading()
{
    return QStringLiteral("  排序号 姓 名     身  份  证   号   所属社区");
}

QString TextLayout::HouseDrawHeading()
{
    return QStringLiteral("序号 姓 名    身 份 证 号      所属社区  房屋编号");
}
