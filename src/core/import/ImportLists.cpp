#include "ImportLists.h"

#include "ByteScan.h"
#include "CheckedFile.h"
#include "EncodedLinesReader.h"
#include "Gb18030Decoder.h"
#include "ListFingerprint.h"
#include "ListLinesWriter.h"
#include "RandomSource.h"
#include "SaveIntent.h"
#include "UniformShuffle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <span>
#include <utility>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString shortened(QStringView line)
{
    constexpr qsizetype kShown = 40;
    if (line.size() <= kShown)
        return line.toString();
    return line.first(kShown).toString() + QStringLiteral("…");
}

QString refusal(const QString &problem)
{
    return problem + QStringLiteral("\n该文件的数据没有导入。");
}

// How a store writes a list file: each line as read and CR LF, then one more CR LF.
constexpr EncodedLines::ListOptions kStoredList{false, true};

std::shared_ptr<ListFileChecksum> checksumOf(const std::shared_ptr<EncodedLines> &lines)
{
    return std::make_shared<ListFileChecksum>(lines, std::span<const qsizetype>(), kStoredList);
}

// Writes lines as a list file; the progress covers the write. A checksum of the same lines worked
// out before is taken instead of hashing them again.
bool writeList(CheckedFile &file, const EncodedLines &lines, const std::shared_ptr<ListFileChecksum> &known,
               qsizetype &done, qsizetype total, const ImportLists::Progress &progress, QString *error)
{
    if (known && known->options() == kStoredList)
        file.expectChecksum([known] { return known->result(); });
    const bool written = ListLinesWriter::write(file, lines, false, error, [&](qsizetype piece) {
        done += piece;
        if (progress)
            progress(done, total);
    });
    return written && file.write(QByteArrayView("\r\n", 2), error);
}

// A stored list and the file rows of its lines, numbered from the file's bytes while they are
// held (a GB18030 list is held as them), so that naming a finding's row never reads it again.
struct StoredRead
{
    DrawDataFiles::ListRead read;
    RowOrigins::Numbering numbering;
};

StoredRead readStored(const QString &path)
{
    StoredRead result;
    QByteArray bytes;
    if (!SourceText::readFile(path, &bytes, &result.read.error))
        return result;
    const QByteArray source = bytes; // shared, not copied
    result.read = DrawDataFiles::listFromBytes(std::move(bytes), path);
    if (result.read.ok())
        result.numbering = RowOrigins::Numbering::ofText(source, result.read.verdict);
    return result;
}

} // namespace

ImportLists::ImportLists(DrawDataFiles files, QString groupName, Form form)
    : m_files(std::move(files)), m_groupName(std::move(groupName)), m_form(form)
{}

QString ImportLists::applicantListPath() const
{
    return m_files.applicantListPath(m_groupName);
}

QString ImportLists::houseListPath() const
{
    return m_files.houseListPath(m_groupName);
}

QString ImportLists::applicantCountText() const
{
    return QStringLiteral("共") + QString::number(applicantCount()) + QStringLiteral("名");
}

QString ImportLists::houseCountText() const
{
    return QStringLiteral("共") + QString::number(houseCount()) + QStringLiteral("套");
}

QString ImportLists::applicantRow(qsizetype i) const
{
    return DrawDataFiles::displayRow(m_applicantLines->at(i));
}

QStringList ImportLists::applicantRows() const
{
    QStringList rows;
    rows.reserve(m_applicantLines->size());
    for (qsizetype i = 0; i < m_applicantLines->size(); ++i)
        rows.append(applicantRow(i));
    return rows;
}

ImportLists::ReadBack ImportLists::readBack()
{
    ReadBack result;
    const QString applicants = applicantListPath();
    const bool applicantsExist = DrawDataFiles::exists(applicants);
    const QString houses = houseListPath();
    const bool housesExist = m_form == Form::ApplicantsAndHouses && DrawDataFiles::exists(houses);
    result.found = applicantsExist || housesExist;

    StoredRead applicantRead;
    StoredRead houseRead;
    if (applicantsExist) {
        applicantRead = readStored(applicants);
        if (!applicantRead.read.ok()) {
            result.error = applicantRead.read.error;
            return result;
        }
    }
    if (housesExist) {
        houseRead = readStored(houses);
        if (!houseRead.read.ok()) {
            result.error = houseRead.read.error;
            return result;
        }
    }
    EncodedLines applicantLines = std::move(applicantRead.read.lines);
    EncodedLines houseLines = std::move(houseRead.read.lines);
    forgetChecksums();
    m_applicantOrigins = RowOrigins();
    m_houseOrigins = RowOrigins();
    if (applicantsExist)
        m_applicantOrigins.add(applicants, applicantLines.size(), std::move(applicantRead.numbering));
    if (housesExist)
        m_houseOrigins.add(houses, houseLines.size(), std::move(houseRead.numbering));
    m_applicantLines = std::make_shared<EncodedLines>(std::move(applicantLines));
    m_houseLines = std::make_shared<EncodedLines>(std::move(houseLines));
    return result;
}

ImportLists::Append ImportLists::appendApplicantFile(const QString &path, SourceText::Choice encoding)
{
    return appendFile(path, encoding, true);
}

ImportLists::Append ImportLists::appendHouseFile(const QString &path, SourceText::Choice encoding)
{
    return appendFile(path, encoding, false);
}

ImportLists::Append ImportLists::appendFile(const QString &path, SourceText::Choice encoding, bool applicants)
{
    Append result;
    // A source on the program's own disk is mapped rather than copied (see MappedFile).
    QByteArray bytes;
    std::shared_ptr<const void> owner;
    QString readError;
    if (!SourceText::readFileOrMap(path, &bytes, &owner, &readError,
                                   QFileInfo(m_files.applicantListPath(m_groupName)).absolutePath())) {
        result.error = refusal(readError);
        return result;
    }
    // "=" is never part of a multi-byte GB18030 character, so the pieces are counted in the bytes.
    const auto threePieces = [](QByteArrayView trimmed) {
        const qsizetype first = ByteScan::indexOf(trimmed, '=');
        return first >= 0 && ByteScan::indexOf(trimmed, '=', first + 1) >= 0;
    };
    // Shared, not copied: the rows are numbered from the file's bytes once the read has kept its lines.
    const QByteArray source = bytes;
    EncodedLinesReader::Result read = EncodedLinesReader::read(
        std::move(bytes), encoding, EncodedLinesReader::Keep::AsRead,
        applicants ? EncodedLinesReader::LineCheck(threePieces) : EncodedLinesReader::LineCheck());
    QString problem;
    switch (read.problem) {
    case EncodedLinesReader::Result::Problem::None:
        break;
    case EncodedLinesReader::Result::Problem::Refused: {
        QString text;
        (void)Gb18030Decoder::decode(read.refusedLine, &text);
        problem = QStringLiteral("文件“%1”第%2行“%3”不是“姓名=身份证号=所属社区”的格式。")
                      .arg(native(path))
                      .arg(read.line)
                      .arg(shortened(text));
        break;
    }
    case EncodedLinesReader::Result::Problem::TooLong:
        problem = DrawDataFiles::tooLongMessage(path, read.line);
        break;
    case EncodedLinesReader::Result::Problem::Undecodable:
        problem = SourceText::undecodableMessage(path, read.line, read.verdict);
        break;
    }
    if (!problem.isEmpty()) {
        result.error = refusal(problem);
        return result;
    }

    read.lines.keepBufferOwner(std::move(owner));
    result.added = read.lines.size();
    (applicants ? m_applicantOrigins : m_houseOrigins)
        .add(path, read.lines.size(), RowOrigins::Numbering::ofText(source, read.verdict));
    forgetChecksums();
    forChange(applicants ? m_applicantLines : m_houseLines).append(std::move(read.lines));
    return result;
}

void ImportLists::appendApplicantLines(const QStringList &lines, const QString &path, std::span<const qsizetype> rows)
{
    forgetChecksums();
    m_applicantOrigins.add(path, lines.size(), RowOrigins::Numbering::ofRows(rows));
    forChange(m_applicantLines).append(EncodedLines::fromLines(lines));
}

void ImportLists::appendHouseLines(const QStringList &lines, const QString &path, std::span<const qsizetype> rows)
{
    forgetChecksums();
    m_houseOrigins.add(path, lines.size(), RowOrigins::Numbering::ofRows(rows));
    forChange(m_houseLines).append(EncodedLines::fromLines(lines));
}

void ImportLists::forgetChecksums()
{
    m_applicantChecksum.reset();
    m_houseChecksum.reset();
}

void ImportLists::waitForChecksums() const
{
    for (const std::shared_ptr<ListFileChecksum> &checksum : {m_applicantChecksum, m_houseChecksum}) {
        if (checksum)
            (void)checksum->result();
    }
}

EncodedLines &ImportLists::forChange(std::shared_ptr<EncodedLines> &lines)
{
    if (lines.use_count() > 1)
        lines = std::make_shared<EncodedLines>(*lines);
    return *lines;
}

void ImportLists::shuffle(RandomSource &random)
{
    forgetChecksums();
    shuffle(forChange(m_applicantLines), random);
    shuffle(forChange(m_houseLines), random);
    m_applicantChecksum = checksumOf(m_applicantLines);
    if (m_form == Form::ApplicantsAndHouses)
        m_houseChecksum = checksumOf(m_houseLines);
}

void ImportLists::shuffle(EncodedLines &lines, RandomSource &random)
{
    // Line positions move, no byte does.
    UniformShuffle order(random);
    lines.shuffle(order);
}

void ImportLists::shuffle(QStringList &lines, RandomSource &random)
{
    UniformShuffle(random).shuffle(std::span<QString>(lines.data(), size_t(lines.size())));
}

qsizetype ImportLists::storeTotal() const
{
    return m_applicantLines->size() + (m_form == Form::ApplicantsAndHouses ? m_houseLines->size() : 0);
}

QString ImportLists::emptyStoreMessage()
{
    return QStringLiteral("没有可以输入数据库的数据，请先导入数据！");
}

bool ImportLists::store(QString *error, const Progress &progress, const AlongWithStore &along)
{
    if (!canStore()) {
        if (error)
            *error = emptyStoreMessage();
        return false;
    }
    const bool houses = m_form == Form::ApplicantsAndHouses;
    const QString applicantPath = applicantListPath();
    const QString housePath = houseListPath();

    // Both files are checked before either is touched, so a store that cannot
    // complete leaves the group's data as it was.
    QStringList targets{applicantPath};
    if (houses)
        targets.append(housePath);
    for (const QString &path : std::as_const(targets)) {
        const QString reason = TextFile::replaceProblem(path);
        if (!reason.isEmpty()) {
            if (error)
                *error = QStringLiteral("无法写入文件“%1”：%2。").arg(native(path), reason);
            return false;
        }
    }

    const qsizetype total = storeTotal();
    qsizetype done = 0;
    if (progress)
        progress(0, total);
    // Both files change together, also when the program is killed half-way:
    // an interrupted store is rolled back at the next start.
    SaveIntent intent(m_files.folder(), QStringLiteral("导入“%1”的摇号数据").arg(m_groupName), false);
    QString reason;
    const auto fail = [&] {
        if (error)
            *error = reason;
        return false;
    };
    QList<StoredListFile> written;
    const auto writeTarget = [&](const QString &path, const std::shared_ptr<EncodedLines> &lines,
                                 const std::shared_ptr<ListFileChecksum> &known) -> CheckedFile * {
        CheckedFile *file = intent.addTarget(path, &reason);
        if (!file || !writeList(*file, *lines, known, done, total, progress, &reason))
            return nullptr;
        // Another file of the same bytes (the import record's copy) is made from this one's by the
        // system, not written from the lines again; the intent keeps file until it is committed.
        written.append({path, {}, lines->size(),
                        [file](CheckedFile &again, QString *againError) {
                            return again.copyFrom(*file, againError, CheckedFile::Sharing::SecondName);
                        }});
        return file;
    };
    std::vector<CheckedFile *> files{writeTarget(applicantPath, m_applicantLines, m_applicantChecksum)};
    if (!files.back())
        return fail();
    if (houses) {
        files.back()->startSync(); // on the disk while the houses are written
        files.push_back(writeTarget(housePath, m_houseLines, m_houseChecksum));
        if (!files.back())
            return fail();
    }
    if (along) {
        for (qsizetype i = 0; i < written.size(); ++i)
            written[i].checksum = files[size_t(i)]->checksum();
        if (!along(intent, written, &reason))
            return fail();
    }
    if (!intent.commitFiles(&reason))
        return fail();
    if (progress)
        progress(total, total);
    return true;
}
