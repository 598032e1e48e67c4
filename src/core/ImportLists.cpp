#include "ImportLists.h"

#include "RandomSource.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <utility>

namespace {

// Rows walked between two progress reports: often enough for a smooth bar,
// rarely enough that reporting costs nothing against the walk.
constexpr qsizetype kProgressStep = 4096;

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

// Writes lines as a list file (each line and CR LF, then one more CR LF),
// encoding and writing a few thousand rows at a time: a million rows need no
// second copy of the whole list in memory, and the progress covers the write.
bool writeList(const QString &path, const QStringList &lines, qsizetype &done, qsizetype total,
               const ImportLists::Progress &progress, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(native(path), file.errorString());
        return false;
    }
    QString piece;
    piece.reserve(kProgressStep * 40);
    const auto flush = [&] {
        const QByteArray bytes = TextFile::encode(piece);
        piece.resize(0);
        return file.write(bytes) == bytes.size();
    };
    bool written = true;
    for (const QString &line : lines) {
        piece += line;
        piece += QLatin1String("\r\n");
        ++done;
        if (done % kProgressStep == 0) {
            written = flush();
            if (!written)
                break;
            if (progress)
                progress(done, total);
        }
    }
    if (written) {
        piece += QLatin1String("\r\n");
        written = flush();
    }
    if (!written || !file.commit()) {
        if (error)
            *error = QStringLiteral("写入文件“%1”失败：%2").arg(native(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

struct Previous
{
    bool existed = false;
    QByteArray bytes;
};

Previous readPrevious(const QString &path)
{
    Previous previous;
    QFile file(path);
    if (DrawDataFiles::exists(path) && file.open(QIODevice::ReadOnly)) {
        previous.existed = true;
        previous.bytes = file.readAll();
    }
    return previous;
}

bool restorePrevious(const QString &path, const Previous &previous)
{
    if (!previous.existed)
        return !QFile::exists(path) || QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(previous.bytes) != previous.bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
    QByteArray bytes;
    QString readError;
    if (!SourceText::readFile(path, &bytes, &readError)) {
        result.error = refusal(readError);
        return result;
    }
    const SourceText::Verdict verdict = SourceText::resolve(bytes, encoding);
    QStringList accepted;
    QString problem;
    const SourceText::Failure failure = SourceText::scan(bytes, verdict, [&](QString &&line, qsizetype number) {
        const QStringView trimmed = TextFile::trimSpaces(QStringView(line));
        if (trimmed.isEmpty())
            return true;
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
    if (!failure.ok())
        problem = SourceText::undecodableMessage(path, failure.line, verdict);
    if (!problem.isEmpty()) {
        result.error = refusal(problem);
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
    const Previous previous = houses ? readPrevious(applicantPath) : Previous();
    if (!writeList(applicantPath, m_applicantLines, done, total, progress, error))
        return false;
    if (houses && !writeList(housePath, m_houseLines, done, total, progress, error)) {
        if (!restorePrevious(applicantPath, previous) && error)
            *error += QStringLiteral("\n文件“%1”也未能恢复原样。").arg(native(applicantPath));
        return false;
    }
    if (progress)
        progress(total, total);
    return true;
}
