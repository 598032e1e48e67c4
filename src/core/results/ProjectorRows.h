#pragma once

#include <QString>
#include <QStringView>

class DrawSession;

// The rows of a draw screen as the hall sees them. The ID number is masked as the public
// exports mask it, unless the settings ask for full numbers; the name (and in the house draw
// the community) is padded to the widest of the loaded lists and the ID number to its column,
// so every column starts in the same place on every row, under its word of the heading. Only
// the display changes: the session's rows, which the winners file and the record keep, stay
// as DrawRow and HouseDrawRow make them.
class ProjectorRows
{
public:
    struct Columns
    {
        bool houses = false;
        bool fullIds = false; // 投影显示身份证号=完整
        int nameWidth = 6;    // a two-character name is spaced out to three characters
        int idWidth = 18;
        int communityWidth = 9; // the house draw only: the house number follows it
    };

    // The columns of a session's loaded lists.
    static Columns columns(const DrawSession &session, bool fullIds);

    // One row of DrawRow or HouseDrawRow laid out for the screen. A row without a piece that
    // can be an ID number (a malformed line) is shown as it is.
    static QString row(QStringView row, const Columns &columns);
    // The result box's text: rows joined by CR LF, each laid out; the blank box (a single
    // space) and an empty text stay as they are.
    static QString text(const QString &boxText, const Columns &columns);
    // The column heading, starting headingShift columns left of the rows: each word over its column.
    static QString heading(const Columns &columns);
    static int headingShift(bool houses) { return houses ? 1 : 3; }
};
