#include "ImportLists.h"

#include "CheckedFile.h"
#include "RandomSource.h"
#include "SaveIntent.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace {

// Rows walked between two progress reports: often enough for a smooth bar,
// rarely enough that reporting costs nothing against the walk.
constexpr qsizetype kProgressStep = 4096;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Counts UTF-16 units: a line of 40 is shown whole, one of 41 as its first 40 and an ellipsis.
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

// Writes lines as a list file (each line and CR LF, then one more CR LF),
// encoding and writing a few thousand rows at a time: a million rows need no
// second copy of the whole list in memory, and the progress covers the write.
bool writeList(CheckedFile &file, const QStringList &lines, qsizetype &done, qsizetype total,
               const ImportLists::Progress &progress, QString *error)
{
    QString piece;
    piece.reserve(kProgressStep * 40);
    const auto flush = [&] {
        const QByteArray bytes = TextFile::encode(piece);
        piece.resize(0);
        return file.write(bytes, error);
    };
    for (const QString &line : lines) {
        piece += line;
        piece += QLatin1String("\r\n");
        ++done;
        if (done % kProgressStep == 0) {
            if (!flush())
                return false;
            if (progress)
                progress(done, total);
        }
    }
    piece += QLatin1String("\r\n");
    return flush();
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
    return DrawDataFiles::displayRow(m_applicantLines.at(i));
}

QStringList ImportLists::applicantRows() const
{
    QStringList rows;
    rows.reserve(m_applicantLines.size());
    for (const QString &line : m_applicantLines)
        rows.append(DrawDataFiles::displayRow(line));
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

    QStringList applicantLines;
    QStringList houseLines;
    if (applicantsExist) {
        TextFile::ReadResult read = DrawDataFiles::readLines(applicants);
        if (!read.ok()) {
            result.error = read.error;
            return result;
        }
        applicantLines = std::move(read.lines);
    }
    if (housesExist) {
        TextFile::ReadResult read = DrawDataFiles::readLines(houses);
        if (!read.ok()) {
            result.error = read.error;
            return result;
        }
        houseLines = std::move(read.lines);
    }
    m_applicantLines = std::move(applicantLines);
    m_houseLines = std::move(houseLines);
    return result;
}

ImportLists::Append ImportLists::appendApplicantFile(const QString &path)
{
    return appendFile(path, true);
}

ImportLists::Append ImportLists::appendHouseFile(const QString &path)
{
    return appendFile(path, false);
}

ImportLists::Append ImportLists::appendFile(const QString &path, bool applicants)
{
    Append result;
    QStringList accepted;
    QString problem;
    const QString readError =
        TextFile::scanLines(path, TextFile::Encoding::Detect, [&](QString &&line, qsizetype number) {
            const QStringView trimmed = TextFile::trimSpaces(QStringView(line));
            if (trimmed.isEmpty())
                return true;
            // A line end of only LF is not a line end in these files: a file written with
            // such line ends would otherwise come in as one applicant holding them all.
            if (line.contains(u'\n')) {
                problem = QStringLiteral("文件“%1”第%2行中含有单独的换行符（LF），"
                                         "请把文件的换行方式改为 CR LF（Windows 格式）后再导入。")
                              .arg(native(path))
                              .arg(number);
                return false;
            }
            if (applicants && trimmed.count(u'=') < 2) {
                problem = QStringLiteral("文件“%1”第%2行“%3”不是“姓名=身份证号=所属社区”的格式。")
                              .arg(native(path))
                              .arg(number)
                              .arg(shortened(trimmed));
                return false;
            }
            accepted.append(std::move(line));
            return true;
        });
    if (!readError.isEmpty() || !problem.isEmpty()) {
        result.error = refusal(readError.isEmpty() ? problem : readError);
        return result;
    }

    result.added = accepted.size();
    QStringList &target = applicants ? m_applicantLines : m_houseLines;
    if (target.isEmpty())
        target = std::move(accepted);
    else
        target.append(accepted);
    return result;
}

void ImportLists::shuffle(RandomSource &random)
{
    shuffle(m_applicantLines, random);
    shuffle(m_houseLines, random);
}

void ImportLists::shuffle(QStringList &lines, RandomSource &random)
{
    // Fisher-Yates: every order equally likely, each line moved in O(1).
    QString *data = lines.data();
    for (qsizetype i = lines.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(random.index(static_cast<quint64>(i) + 1));
        if (j != i)
            data[i].swap(data[j]);
    }
}

qsizetype ImportLists::storeTotal() const
{
    return m_applicantLines.size() + (m_form == Form::ApplicantsAndHouses ? m_houseLines.size() : 0);
}

QString ImportLists::emptyStoreMessage()
{
    return QStringLiteral("没有可以输入数据库的数据，请先导入数据！");
}

bool ImportLists::store(QString *error, const Progress &progress)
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
    CheckedFile *applicants = intent.addTarget(applicantPath, &reason);
    if (!applicants || !writeList(*applicants, m_applicantLines, done, total, progress, &reason))
        return fail();
    if (houses) {
        CheckedFile *houseFile = intent.addTarget(housePath, &reason);
        if (!houseFile || !writeList(*houseFile, m_houseLines, done, total, progress, &reason))
            return fail();
    }
    if (!intent.commitFiles(&reason))
        return fail();
    if (progress)
        progress(total, total);
    return true;
}
