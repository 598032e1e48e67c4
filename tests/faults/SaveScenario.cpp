/*
 * Builds a small world of applicants and houses on disk, draws batches from it and counts
 * afterwards where everybody ended up. seed writes the list files; drawBatch reads them and the
 * result table back and fills a BatchRecord, but writes nothing, so the caller has to save the
 * batch before the next one is drawn. violations then reads the lists, winners files, discard
 * files and database afresh and compares the counts. No state is carried between calls except the
 * group and its two sizes, so the disk alone decides the outcome, also after an interrupted save.
 */
#include "SaveScenario.h"

#include "DrawDataFiles.h"
#include "ResultDatabase.h"
#include "ResultStore.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Added to the group name for the alternate form. drawBatch names the batch with it and violations
// looks up the files with it; if the two differed, saved alternates would be counted as missing.
const QString kAlternate = QStringLiteral("候补");

// The applicant's ID number: unique, so it tells an applicant apart in any file.
QString idOf(int i)
{
    // Eight digits with leading zeros after a fixed start: i = 7 gives 110101199000000007. idsIn
    // searches for exactly this shape, so the two must change together.
    return QStringLiteral("1101011990%1").arg(i, 8, 10, QLatin1Char('0'));
}

QStringList idsIn(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("1101011990\\d{8}"));
    QStringList ids;
    for (auto it = id.globalMatch(text); it.hasNext();)
        ids.append(it.next().captured());
    return ids;
}

// Finds houses inside a printed row, where other text surrounds them. Exactly four digits are
// taken, so the shape fits houses 0 to 9999; from 10000 on house() would write five.
QStringList housesIn(const QString &text)
{
    static const QRegularExpression house(QStringLiteral("H\\d{4}"));
    QStringList houses;
    for (auto it = house.globalMatch(text); it.hasNext();)
        houses.append(it.next().captured());
    return houses;
}

QStringList readList(const QString &path, QStringList *violations)
{
    // A file that does not exist counts as empty, not as a violation: before the first save there
    // may be no winners file, and seed writes no house list for a group without houses. A file
    // that exists but cannot be read is reported.
    if (!QFileInfo::exists(path))
        return {};
    TextFile::ReadResult read = TextFile::readRecordLines(path);
    if (!read.ok())
        violations->append(read.error);
    return read.lines;
}

} // namespace

SaveScenario::SaveScenario(AppFolder folder, QString group, int applicants, int houses)
    : m_folder(std::move(folder)), m_group(std::move(group)), m_applicants(applicants), m_houses(houses)
{}

QString SaveScenario::applicantLine(int i)
{
    static const QString names[] = {QStringLiteral("李明"), QStringLiteral("王小红"), QStringLiteral("张伟"),
                                    QStringLiteral("欧阳娜娜")};
    // Names repeat every four applicants: 0 and 4 are both 李明 and differ only in the ID number.
    return names[i % 4] + QStringLiteral("=") + idOf(i) + QStringLiteral("=东门社区");
}

QString SaveScenario::house(int i)
{
    return QStringLiteral("H%1").arg(i, 4, 10, QLatin1Char('0'));
}

bool SaveScenario::seed(QString *error) const
{
    const DrawDataFiles files(m_folder);
    QStringList applicants;
    for (int i = 0; i < m_applicants; ++i)
        applicants.append(applicantLine(i));
    QStringList houses;
    for (int i = 0; i < m_houses; ++i)
        houses.append(house(i));
    // The house list is written only once the applicant list has succeeded, so error holds the
    // message of the first failure.
    return DrawDataFiles::writeList(files.applicantListPath(m_group), applicants, error) &&
           (m_houses == 0 || DrawDataFiles::writeList(files.houseListPath(m_group), houses, error));
}

bool SaveScenario::drawBatch(Form form, int count, std::mt19937 &random, BatchRecord *batch, QString *error) const
{
    const DrawDataFiles files(m_folder);
    TextFile::ReadResult applicants = DrawDataFiles::readLines(files.applicantListPath(m_group));
    if (!applicants.ok()) {
        *error = applicants.error;
        return false;
    }
    QStringList houses;
    if (form == Form::Houses) {
        TextFile::ReadResult read = DrawDataFiles::readLines(files.houseListPath(m_group));
        if (!read.ok()) {
            *error = read.error;
            return false;
        }
        houses = read.lines;
    }
    QList<ResultRow> saved;
    // All the reading is done before *batch is touched, so a failed read leaves the caller's batch
    // as it was.
    if (!ResultDatabase(m_folder.databaseFile()).readRows(ResultDatabase::Table::Results, &saved, error))
        return false;

    const bool alternate = form == Form::Alternate;
    *batch = BatchRecord();
    batch->currentGroupName = alternate ? m_group + kAlternate : m_group;
    batch->rewriteHouseList = form == Form::Houses;
    QStringList pool = applicants.lines;
    QStringList rows;
    // With 4 rows in the table the first winner here gets number 5, as the loop counts up before
    // it assigns. Rows of all forms count.
    int number = int(saved.size());
    // Capped by what is left: count 5 with 30 applicants and 3 houses gives 3. The cap also keeps
    // both pools filled for each pick below, since a distribution from 0 to -1 is not allowed.
    const int drawn =
        std::min<int>(count, int(form == Form::Houses ? std::min(pool.size(), houses.size()) : pool.size()));
    for (int i = 0; i < drawn; ++i) {
        const int pick = std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(random);
        BatchWinner winner;
        winner.number = ++number;
        // takeAt removes the line as it is drawn, so nobody wins twice and what remains in pool is
        // the new applicant list.
        winner.recordLine = pool.takeAt(pick);
        if (form == Form::Houses) {
            // A second number from the same generator, taken after the applicant's. Swapping the
            // two picks would change the batches a given seed produces.
            const int housePick = std::uniform_int_distribution<int>(0, int(houses.size()) - 1)(random);
            winner.house = houses.takeAt(housePick);
            rows.append(TextLayout::HouseDrawRow(winner.number, winner.recordLine, winner.house));
        } else {
            rows.append(TextLayout::DrawRow(winner.number, winner.recordLine));
        }
        batch->winners.append(winner);
    }
    batch->resultText = rows.join(QStringLiteral("\r\n"));
    batch->pool = EncodedLines::fromLines(pool);
    // Empty in the applicant and alternate forms, where the house list was not read;
    // rewriteHouseList is false then.
    batch->housePool = EncodedLines::fromLines(houses);
    return true;
}

QStringList SaveScenario::violations() const
{
    QStringList violations;
    const DrawDataFiles files(m_folder);
    const ResultStore store(m_folder);
    QHash<QString, int> inList;
    QHash<QString, int> inWinners;
    QHash<QString, int> inDatabase;
    for (const QString &line : readList(files.applicantListPath(m_group), &violations)) {
        for (const QString &id : idsIn(line))
            ++inList[id];
    }
    QHash<QString, int> houseCount;
    // The house list holds one house to a line, so the whole line is the key. A damaged line
    // becomes a key of its own and shows up as an unknown house.
    for (const QString &line : readList(files.houseListPath(m_group), &violations))
        ++houseCount[line];
    // A discarded batch is recorded in the discard file instead of the winners file and the database.
    QHash<QString, int> inDiscards;
    // Batches of the alternate form are kept under their own name, though they are drawn from the
    // same applicant list, so both names go into the same counts.
    for (const QString &name : {m_group, m_group + kAlternate}) {
        for (const QString &line : readList(store.winnersFile(name), &violations)) {
            for (const QString &id : idsIn(line))
                ++inWinners[id];
            for (const QString &house : housesIn(line))
                ++houseCount[house];
        }
        for (const QString &line : readList(store.discardFile(name), &violations)) {
            for (const QString &id : idsIn(line))
                ++inDiscards[id];
            for (const QString &house : housesIn(line))
                ++houseCount[house];
        }
    }
    QList<ResultRow> rows;
    QString error;
    // Without the check, a folder where no database has been made yet could count as a read error.
    if (QFileInfo::exists(m_folder.databaseFile()) &&
        !ResultDatabase(m_folder.databaseFile()).readRows(ResultDatabase::Table::Results, &rows, &error))
        violations.append(error);
    for (const ResultRow &row : std::as_const(rows)) {
        for (const QString &id : idsIn(row.content))
            ++inDatabase[id];
    }
    for (int i = 0; i < m_applicants; ++i) {
        const QString id = idOf(i);
        const int list = inList.value(id);
        const int winners = inWinners.value(id);
        const int database = inDatabase.value(id);
        const int discarded = inDiscards.value(id);
        // A saved winner has list 0, winners 1, database 1, discard 0. The sum leaves the database
        // out because it repeats the winners file; the second test catches a save stopped between
        // the two, such as list 1, winners 0, database 1.
        if (list + winners + discarded != 1 || winners != database)
            violations.append(QStringLiteral("applicant %1: list %2, winners file %3, database %4, discard file %5")
                                  .arg(id)
                                  .arg(list)
                                  .arg(winners)
                                  .arg(database)
                                  .arg(discarded));
    }
    for (const QHash<QString, int> *found : {&inList, &inWinners, &inDatabase, &inDiscards}) {
        for (auto it = found->cbegin(); it != found->cend(); ++it) {
            // The last eight digits are the applicant's index: with 12 applicants, 00000011 is the
            // last known one and 00000012 is reported.
            if (it.key().right(8).toInt() >= m_applicants)
                violations.append(QStringLiteral("unknown applicant %1").arg(it.key()));
        }
    }
    for (int i = 0; i < m_houses; ++i) {
        // value() gives 0 for a missing house without inserting it, so the size tested below still
        // counts only houses that were found.
        if (houseCount.value(house(i)) != 1)
            violations.append(QStringLiteral("house %1: %2 places").arg(house(i)).arg(houseCount.value(house(i))));
    }
    // Enough to catch a stranger: if the number of different houses is not above m_houses, a known
    // one must be missing, and the loop has reported that already.
    if (houseCount.size() > m_houses)
        violations.append(QStringLiteral("unknown houses"));
    return violations;
}
