#pragma once

#include "AppFolder.h"
#include "EncodedLines.h"
#include "EncodedLinesReader.h"
#include "SourceText.h"
#include "TextFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>

// A group's applicant list and house list files in 数据库/摇号数据: the only
// hand-over between import and draw.
class DrawDataFiles
{
public:
    explicit DrawDataFiles(AppFolder folder);

    const AppFolder &folder() const { return m_folder; }

    QString applicantListPath(const QString &groupName) const; // <group>申购名单.txt
    QString houseListPath(const QString &groupName) const;     // <group>房源编号.txt

    static bool exists(const QString &path);
    // The record lines, each trimmed of spaces at both ends, blank lines left out. A file
    // re-saved as UTF-8 (with a BOM, or clearly UTF-8) is read as such; one that fits no
    // encoding is refused with its line.
    static TextFile::ReadResult readLines(const QString &path);
    // The same record lines kept as their GB18030 bytes (see EncodedLines): what the
    // import and draw screens hold.
    struct ListRead
    {
        EncodedLines lines;
        bool heldAsFileBytes = false; // lines.buffer() is the file's bytes as read (GB18030)
        SourceText::Verdict verdict;  // the encoding the file's bytes were read in
        QString error;                // names the file and the line; empty when the read succeeded
        // Of the file's bytes as read, when held as them (readListAndFingerprint only).
        std::shared_future<QString> fingerprint;
        bool ok() const { return error.isEmpty(); }
    };
    static ListRead readList(const QString &path);
    // Makes, from the bytes of the file as read, the check every kept line is given as the
    // read finds it (see EncodedLinesReader::LineCheck: on several threads at once).
    using LineCheckFor = std::function<EncodedLinesReader::LineCheck(const QByteArray &bytes)>;
    // The same, with the file's fingerprint hashed on a thread of its own while the lines are
    // read: on a large list the hash would otherwise run alone after them.
    static ListRead readListAndFingerprint(const QString &path, const LineCheckFor &checkFor = {});
    // The same from the file's bytes already read; path only names the file in an error.
    // bytesOwner holds the bytes where the array does not (a mapped file).
    static ListRead listFromBytes(QByteArray bytes, const QString &path, std::shared_ptr<const void> bytesOwner = {},
                                  const LineCheckFor &checkFor = {});
    // The message for a line longer than a list can hold.
    static QString tooLongMessage(const QString &path, qsizetype line);
    // Each line followed by CR LF, then one more CR LF; the file is replaced as a whole.
    [[nodiscard]] static bool writeList(const QString &path, const QStringList &lines, QString *error);

    // The pieces of an applicant record line at "="; pieces 1 to 3 are name, ID number, community.
    static QStringList splitApplicantLine(const QString &line);
    // The record's pieces 1 to 3 (the line trimmed of spaces first), missing ones empty.
    struct Applicant
    {
        QString name;
        QString idNumber;
        QString community;
        bool complete = true; // false when the line had fewer than three pieces
    };
    static Applicant applicant(const QString &line);
    // "李  明 123456789012345678 东门社区": the row the import screens show.
    static QString displayRow(const QString &line);

private:
    AppFolder m_folder;
};
