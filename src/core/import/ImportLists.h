#pragma once

#include "DrawDataFiles.h"
#include "EncodedLines.h"
#include "RowOrigins.h"
#include "SourceText.h"
#include "StoredListFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

class ListFileChecksum;
class RandomSource;
class SaveIntent;

// What an import screen holds for one group: the applicants and, in the house
// form, the house numbers, each in the order that a store writes them.
//
// Each applicant is kept once, as its record line (exactly as it will be
// stored); its display row is built from that line when asked for. So the
// row the operator sees at position i is always the applicant stored at
// position i, whatever was imported or shuffled.
class ImportLists
{
public:
    enum class Form {
        Applicants,         // the applicant list file only
        ApplicantsAndHouses // the applicant list file and the house list file
    };

    ImportLists(DrawDataFiles files, QString groupName, Form form);

    Form form() const { return m_form; }
    QString groupName() const { return m_groupName; }
    const DrawDataFiles &files() const { return m_files; }
    QString applicantListPath() const;
    QString houseListPath() const;

    qsizetype applicantCount() const { return m_applicantLines->size(); }
    qsizetype houseCount() const { return m_houseLines->size(); }
    // "共N名" and "共N套".
    QString applicantCountText() const;
    QString houseCountText() const;

    // The record lines, in stored order, as their stored bytes.
    const EncodedLines &applicantLines() const { return *m_applicantLines; }
    const EncodedLines &houseLines() const { return *m_houseLines; }
    // The row shown for applicant i: "李  明 123456789012345678 东门社区".
    QString applicantRow(qsizetype i) const;
    // The entry shown for house i: the house line itself.
    QString houseRow(qsizetype i) const { return m_houseLines->at(i); }
    QStringList applicantRows() const;

    struct ReadBack
    {
        bool found = false; // a list file of the group exists (the screen asks whether to add to it)
        QString error;      // empty when every existing file was read
    };
    // Loads the group's stored lists (trimmed, blank lines left out) in file
    // order. On an error nothing is loaded.
    ReadBack readBack();

    struct Append
    {
        qsizetype added = 0;
        QString error; // names the file, the line and the problem; nothing was appended
        bool ok() const { return error.isEmpty(); }
    };
    // Appends every non-blank line of an operator's source file (GB18030, UTF-8
    // or UTF-16, as chosen or detected) after the rows already held, each exactly
    // as read. A file that cannot be read, or that holds a bad line, is refused as a whole.
    Append appendApplicantFile(const QString &path, SourceText::Choice encoding = SourceText::Choice::Auto);
    Append appendHouseFile(const QString &path, SourceText::Choice encoding = SourceText::Choice::Auto);
    // Appends record lines made elsewhere (from a spreadsheet) after the rows already held;
    // rows are the sheet rows they came from in the file at path.
    void appendApplicantLines(const QStringList &lines, const QString &path = QString(),
                              std::span<const qsizetype> rows = {});
    void appendHouseLines(const QStringList &lines, const QString &path = QString(),
                          std::span<const qsizetype> rows = {});

    // The file and row each line came from, for the list check's findings.
    const RowOrigins &applicantOrigins() const { return m_applicantOrigins; }
    const RowOrigins &houseOrigins() const { return m_houseOrigins; }

    // Puts the applicants, and separately the houses, in a new uniformly random order. The
    // list files' checksums are then worked out while the operator looks at the new order, so
    // the store writes them without hashing them again.
    void shuffle(RandomSource &random);
    // Whether the store will take the checksums worked out since the last shuffle (no change since).
    bool hasChecksums() const { return m_applicantChecksum != nullptr; }
    // Waits until those checksums are worked out: a process must not fork while their threads
    // run (a lock a thread holds stays held in the child for ever).
    void waitForChecksums() const;
    static void shuffle(QStringList &lines, RandomSource &random);
    static void shuffle(EncodedLines &lines, RandomSource &random);

    // Rows a store writes: the applicants, plus the houses in the house form.
    qsizetype storeTotal() const;
    // A store needs at least one row; storing nothing would wipe the group's data.
    bool canStore() const { return storeTotal() > 0; }
    // Called with the rows walked so far and storeTotal().
    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    // What changes with the list files in the same intent (the import record and the lists'
    // copies), added to it once the files are written and before it is committed.
    using AlongWithStore =
        std::function<bool(SaveIntent &intent, const QList<StoredListFile> &written, QString *error)>;
    // Replaces the applicant list file and, in the house form, then the house
    // list file, with what along adds. Either every file is replaced or all are
    // left as they were, also across a kill.
    [[nodiscard]] bool store(QString *error, const Progress &progress = Progress(), const AlongWithStore &along = {});

    static QString emptyStoreMessage();

private:
    Append appendFile(const QString &path, SourceText::Choice encoding, bool applicants);
    // Before any change of the lines: a checksum of the old ones is stopped and let go.
    void forgetChecksums();
    // lines, once the checksums are let go, for a change: copied first if another ImportLists
    // holds them too.
    EncodedLines &forChange(std::shared_ptr<EncodedLines> &lines);

    DrawDataFiles m_files;
    QString m_groupName;
    Form m_form;
    // Shared with their checksums, which read them while the operator looks at them; changed
    // only once those are let go (a copy of this object's are copied first).
    std::shared_ptr<EncodedLines> m_applicantLines = std::make_shared<EncodedLines>();
    std::shared_ptr<EncodedLines> m_houseLines = std::make_shared<EncodedLines>();
    // Of the lines as they are, worked out since the last shuffle; none after any other change.
    std::shared_ptr<ListFileChecksum> m_applicantChecksum;
    std::shared_ptr<ListFileChecksum> m_houseChecksum;
    RowOrigins m_applicantOrigins;
    RowOrigins m_houseOrigins;
};
