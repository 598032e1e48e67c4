#pragma once

#include "DrawDataFiles.h"

#include <QString>
#include <QStringView>

// The fixed-column layouts of a winner's row. The draw screens use a font in
// which a Chinese character is exactly twice as wide as a digit, so widths are
// counted as GBK bytes: 1 for an ASCII character, 2 for any other.
class TextLayout
{
public:
    // Width of text in GBK bytes; a surrogate pair is one character of width 2.
    static int gbkWidth(QStringView text);
    // The same width of GB18030 bytes, without decoding them; characters, when
    // given, receives the number of characters.
    static int gbkWidth(QByteArrayView gb18030, int *characters = nullptr);

    // text followed by the spaces it falls short of width; never shortened.
    static QString PadToWidth(const QString &text, int width);
    // A two-character name gets two spaces in the middle, so it lines up with three-character names.
    static QString SpaceOutName(const QString &name);
    // " 19" for 19, "-3" for -3: the row number as every row and the result tables write it.
    static QString NumberText(int number);

    // Pieces 1 to 3 of an applicant record line (trimmed, split at "="); missing pieces are empty.
    using Pieces = DrawDataFiles::Applicant;
    static Pieces RecordPieces(const QString &recordLine) { return DrawDataFiles::applicant(recordLine); }

    // The applicant draw's row: number, name, ID number and community in fixed columns, trimmed.
    static QString DrawRow(int number, const QString &recordLine);
    // The 内容 text of the result tables and the result sheet: name, ID number, community, not trimmed.
    static QString ResultLine(const QString &recordLine);
    // The house draw's row: number, name, ID number, community and house number, trimmed.
    static QString HouseDrawRow(int number, const QString &recordLine, const QString &house);
    // The house draw's row of a winner who got no house (an alternate draw).
    static QString WinnerRowWithoutHouse(int number, const QString &recordLine);

    // The draw screen title: TitlePrefix, the batch number and "组摇号".
    static QString Title(const QString &titlePrefix, int batchNumber);

    // The column heads above the rows of the two draw screens.
    static QString DrawHeading();
    static QString HouseDrawHeading();
};
