/*
 * Finds a group's two text files in the draw data folder, reads and writes their lines through
 * TextFile, and takes applicant lines apart at the equals signs. displayRow builds on applicant
 * and applicant on splitApplicantLine, so all three share one field order.
 */
#include "DrawDataFiles.h"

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
    return TextFile::readRecordLines(path);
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
    const QStringList pieces = splitApplicantLine(line);
    // value() gives an empty string for a missing piece, so "A=1" yields an empty community and
    // complete stays false; pieces after the third are ignored.
    result.name = pieces.value(0);
    result.idNumber = pieces.value(1);
    result.community = pieces.value(2);
    result.complete = pieces.size() >= 3;
    return result;
}

QString DrawDataFiles::displayRow(const QString &line)
{
    const Applicant person = applicant(TextFile::trimSpaces(line));
    QString name = person.name;
    // Characters, not UTF-16 units: a rare name character takes two units.
    const QList<uint> characters = name.toUcs4();
    // Two spaces fill the place of a middle character, so two- and three-character names line up
    // in a fixed font.
    if (characters.size() == 2) {
        const char32_t first = characters.at(0);
        const char32_t last = characters.at(1);
        name = QString::fromUcs4(&first, 1) + QStringLiteral("  ") + QString::fromUcs4(&last, 1);
    }
    QString id = person.idNumber;
    // Three spaces bring a 15-character number to the width of an 18-character one.
    if (id.size() == 15)
        id += QStringLiteral("   ");
    return name + u' ' + id + u' ' + person.community;
}
