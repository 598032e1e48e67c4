#include "DrawDataFiles.h"

#include "EncodedLinesReader.h"
#include "ListFingerprint.h"
#include "SourceText.h"

#include <QDir>
#include <QFileInfo>

DrawDataFiles::DrawDataFiles(AppFolder folder) : m_folder(std::move(folder)) {}

QString DrawDataFiles::applicantListPath(const QString &groupName) const
{
    return AppFolder::findEntry(m_folder.drawDataFolder(), groupName + QStringLiteral("申购名单.txt"));
}

QString DrawDataFiles::houseListPath(const QString &groupName) const
{
    return AppFolder::findEntry(m_folder.drawDataFolder(), groupName + QStringLiteral("房源编号.txt"));
}

bool DrawDataFiles::exists(const QString &path)
{
    return QFileInfo(path).isFile();
}

TextFile::ReadResult DrawDataFiles::readLines(const QString &path)
{
    // Written as GB18030, but an operator may have re-saved the file in an editor as UTF-8.
    return TextFile::readRecordLines(path, TextFile::Encoding::Detect);
}

DrawDataFiles::ListRead DrawDataFiles::readList(const QString &path)
{
    ListRead result;
    QByteArray bytes;
    if (!SourceText::readFile(path, &bytes, &result.error))
        return result;
    return listFromBytes(std::move(bytes), path);
}

DrawDataFiles::ListRead DrawDataFiles::readListAndFingerprint(const QString &path, const LineCheckFor &checkFor)
{
    ListRead result;
    // The draw's lists are this program's own files, only ever replaced by a rename: mapped
    // rather than copied where they can be held unchanged for as long as the draw needs them.
    QByteArray bytes;
    std::shared_ptr<const void> owner;
    if (!SourceText::readFileOrMap(path, &bytes, &owner, &result.error))
        return result;
    std::shared_future<QString> fingerprint = ListFingerprint::ofBytesBeside(bytes, owner);
    result = listFromBytes(std::move(bytes), path, owner, checkFor);
    // A list transcoded from UTF-8 is not its file's bytes: its copy is made and hashed apart.
    if (result.heldAsFileBytes)
        result.fingerprint = std::move(fingerprint);
    return result;
}

DrawDataFiles::ListRead DrawDataFiles::listFromBytes(QByteArray bytes, const QString &path,
                                                     std::shared_ptr<const void> bytesOwner,
                                                     const LineCheckFor &checkFor)
{
    ListRead result;
    const EncodedLinesReader::LineCheck check = checkFor ? checkFor(bytes) : EncodedLinesReader::LineCheck();
    EncodedLinesReader::Result read = EncodedLinesReader::read(std::move(bytes), SourceText::Choice::Auto,
                                                               EncodedLinesReader::Keep::Trimmed, check);
    switch (read.problem) {
    case EncodedLinesReader::Result::Problem::None:
        result.lines = std::move(read.lines);
        result.lines.keepBufferOwner(std::move(bytesOwner));
        result.heldAsFileBytes = read.verdict.encoding == SourceText::Encoding::Gb18030;
        result.verdict = read.verdict;
        break;
    case EncodedLinesReader::Result::Problem::TooLong:
        result.error = tooLongMessage(path, read.line);
        break;
    default:
        result.error = SourceText::undecodableMessage(path, read.line, read.verdict);
        break;
    }
    return result;
}

QString DrawDataFiles::tooLongMessage(const QString &path, qsizetype line)
{
    return QStringLiteral("文件“%1”第%2行太长（超过%3字节），不是名单的一行。")
        .arg(QDir::toNativeSeparators(path))
        .arg(line)
        .arg(EncodedLines::MaxLineBytes);
}

bool DrawDataFiles::writeList(const QString &path, const QStringList &lines, QString *error)
{
    return TextFile::writeLines(path, lines, error);
}

QStringList DrawDataFiles::splitApplicantLine(const QString &line)
{
    return line.split(u'=');
}

DrawDataFiles::Applicant DrawDataFiles::applicant(const QString &line)
{
    Applicant result;
    const QStringView trimmed = TextFile::trimSpaces(QStringView(line));
    // Only the first three pieces are used; a fourth (a remark) is ignored.
    QString *const targets[] = {&result.name, &result.idNumber, &result.community};
    qsizetype start = 0;
    int index = 0;
    while (index < 3) {
        const qsizetype separator = trimmed.indexOf(u'=', start);
        *targets[index] = (separator < 0 ? trimmed.sliced(start) : trimmed.sliced(start, separator - start)).toString();
        ++index;
        if (separator < 0)
            break;
        start = separator + 1;
    }
    result.complete = index == 3;
    return result;
}

QString DrawDataFiles::displayRow(const QString &line)
{
    const Applicant person = applicant(line);
    QString name = person.name;
    // Characters, not UTF-16 units: a rare name character takes two units.
    const QList<uint> characters = name.toUcs4();
    if (characters.size() == 2) {
        const char32_t first = characters.at(0);
        const char32_t last = characters.at(1);
        name = QString::fromUcs4(&first, 1) + QStringLiteral("  ") + QString::fromUcs4(&last, 1);
    }
    QString id = person.idNumber;
    if (id.size() == 15)
        id += QStringLiteral("   ");
    return name + u' ' + id + u' ' + person.community;
}
