#pragma once

#include "DrawDataFiles.h"
#include "EncodedLines.h"
#include "RowOrigins.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// 名单检查: what an operator must see before a group's lists are stored, each
// finding with the file and row it came from as the operator sees them (the sheet
// row or the text line), whatever was appended or shuffled since. Nothing is
// removed: the report only points.
class ListCheck
{
public:
    enum class Kind : quint8 {
        DuplicateId,      // the same ID number twice in this group
        IdInOtherGroup,   // the ID number is in another group's stored list
        BadId,            // fails the national ID number check
        RoundedId,        // 18 digits ending in 000: a spreadsheet's 15 significant digits
        EmptyName,        // empty name piece
        EmptyId,          // empty ID piece
        IncompleteRecord, // fewer than three pieces
        MisdecodedText,   // replacement, private-use or C1 control characters, or "?" in a name
        DuplicateHouse    // the same house number twice
    };

    // A finding is a few numbers; its text is made only when it is shown (Report::text), so a
    // report of a million findings is never a million strings.
    struct Finding
    {
        qsizetype row = 0; // 1-based position in the list being stored
        // DuplicateId, DuplicateHouse: the row (1-based) of the first; IdInOtherGroup: the line of
        // the other group's stored list.
        qsizetype otherRow = 0;
        quint64 line = 0;           // the row's line in its list's bytes: offset << 24 | length
        quint32 sourceRow = 0;      // the row in its file, when source >= 0
        quint32 otherSourceRow = 0; // the first row's row in its file, when otherSource >= 0
        qint32 source = -1;         // the row's file (Sources::paths); -1: named by its position
        qint32 otherSource = -1;    // the first row's file; IdInOtherGroup: the other group (Sources::groupNames)
        Kind kind = Kind::BadId;
        bool house = false; // the row is in the house list
        quint8 verdict = 0; // BadId: the ChineseIdNumber::Verdict
    };

    // Another group's stored applicant list.
    struct OtherList
    {
        QString groupName;
        EncodedLines lines;
        QList<qsizetype> lineNumbers; // the file line of each; empty: counted from path when needed
        QString path;
    };

    // What the findings' texts are made from, shared by copies of a report: the lists' bytes
    // (shared with the lists, not copied) and the names of files and groups.
    struct Sources
    {
        QByteArray applicantBytes;
        std::shared_ptr<const void> applicantOwner;
        QByteArray houseBytes;
        std::shared_ptr<const void> houseOwner;
        QStringList paths;
        QStringList groupNames;
    };

    struct Report
    {
        QList<Finding> findings;
        std::shared_ptr<const Sources> sources;
        // "第5行（李明 110105199001011232）：身份证号与第2行重复", or with the rows named by
        // their files: "文件“名单.csv”第5行（…）：身份证号与文件“名单.csv”第2行重复".
        QString text(const Finding &finding) const;
        bool clean() const { return findings.isEmpty(); }
        // The same person entered twice doubles their chance.
        bool hasDuplicateIds() const;
        // Whether the check dialog's default (Enter) is 返回修改: for every finding, since each
        // one (an ID problem above all) is a person wrongly in or out of the draw.
        bool defaultsToGoingBack() const { return !findings.isEmpty(); }
        qsizetype count(Kind kind) const;
        // One line per finding, applicants first, each list in the order of its files and rows;
        // for screen and print.
        QStringList lines() const;
        QString summary() const; // "共发现 3 个问题：重复身份证号 1 个，……"
    };

    static Report check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                        const QList<OtherList> &otherGroups, QDate today = QDate::currentDate());
    static Report check(const QStringList &applicantLines, const QStringList &houseLines,
                        const QList<OtherList> &otherGroups, QDate today = QDate::currentDate());
    // With the lines' origins (ImportLists keeps them), every row is named by its file and row.
    struct Origins
    {
        const RowOrigins *applicants = nullptr;
        const RowOrigins *houses = nullptr;
    };
    static Report check(const EncodedLines &applicantLines, const EncodedLines &houseLines,
                        const QList<OtherList> &otherGroups, const Origins &origins,
                        QDate today = QDate::currentDate());

    // The stored applicant lists of the groups in groupNames other than currentGroup; a list
    // that cannot be read is named in *error and left out.
    static QList<OtherList> otherGroupLists(const DrawDataFiles &files, const QStringList &groupNames,
                                            const QString &currentGroup, QString *error);

    // True when text holds a character that mis-decoded text shows: U+FFFD, a
    // private-use character or a C1 control character.
    static bool looksMisdecoded(QStringView text);
    // The same, or a "?": what a program writes for a character its encoding lacks (刘?), where
    // no name or community has one.
    static bool looksMisdecodedName(QStringView text);
    static QString kindName(Kind kind);

    // The positions from from on of applicant lines whose ID number looks rounded by a
    // spreadsheet (ChineseIdNumber::looksRounded): a source file that holds one is stopped
    // before its rows are appended. Read in the stored bytes, no line decoded.
    static std::vector<qsizetype> roundedIds(const EncodedLines &applicantLines, qsizetype from);
    // "文件“…”第N行的身份证号“…000”末三位都是 0…仍要导入这个文件吗？", or empty when none is.
    static QString roundedIdQuestion(const EncodedLines &applicantLines, qsizetype from, const RowOrigins &origins);
};
