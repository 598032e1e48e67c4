#pragma once

#include "DrawDataFiles.h"
#include "EncodedLines.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// 名单检查: what an operator must see before a group's lists are stored, each
// finding with the row it is in (1-based position in the list being stored).
// Nothing is removed: the report only points.
class ListCheck
{
public:
    enum class Kind {
        DuplicateId,      // the same ID number twice in this group
        IdInOtherGroup,   // the ID number is in another group's stored list
        BadId,            // fails the national ID number check
        EmptyName,        // empty name piece
        EmptyId,          // empty ID piece
        IncompleteRecord, // fewer than three pieces
        MisdecodedText,   // replacement, private-use or C1 control characters
        DuplicateHouse    // the same house number twice
    };

    struct Finding
    {
        Kind kind;
        bool house = false; // the row is in the house list
        qsizetype row = 0;
        QString text; // "第5行（李明 110105199001011232）：身份证号与第2行重复"
    };

    // Another group's stored applicant list.
    struct OtherList
    {
        QString groupName;
        EncodedLines lines;
        QList<qsizetype> lineNumbers; // the file line of each; empty: counted from path when needed
        QString path;
    };

    struct Report
    {
        QList<Finding> findings;
        bool clean() const { return findings.isEmpty(); }
        // The same person entered twice doubles their chance: the store should default to going back.
        bool hasDuplicateIds() const;
        qsizetype count(Kind kind) const;
        // One line per finding, applicants first, each list in row order; for screen and print.
        QStringList lines() const;
        QString summary() const; // "共发现 3 个问题：重复身份证号 1 个，……"
    };

    static Report check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                        const QList<OtherList> &otherGroups, QDate today = QDate::currentDate());
    static Report check(const QStringList &applicantLines, const QStringList &houseLines,
                        const QList<OtherList> &otherGroups, QDate today = QDate::currentDate());

    // The stored applicant lists of the groups in groupNames other than currentGroup; a list
    // that cannot be read is named in *error and left out.
    static QList<OtherList> otherGroupLists(const DrawDataFiles &files, const QStringList &groupNames,
                                            const QString &currentGroup, QString *error);

    // True when text holds a character that mis-decoded text shows: U+FFFD, a
    // private-use character or a C1 control character.
    static bool looksMisdecoded(QStringView text);
    static QString kindName(Kind kind);
};
