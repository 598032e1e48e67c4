// Saving and printing with large lists: a batch of 18 saved from a pool of a
// million (the applicant and house lists rewritten, the winners file, the
// rows) against writing the same bytes once, and a long result sheet to PDF.

#include "Sections.h"

#include "BenchClock.h"

#include "AppFolder.h"
#include "BatchRecord.h"
#include "ResultReport.h"
#include "ResultStore.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// The printed summary of the save spells this size out as "1,000,000", so a change here needs that
// text changed with it.
constexpr int kPool = 1000000;
constexpr int kBatch = 18;
// Each timed loop keeps the fastest of its runs by wall time; nothing is averaged.
constexpr int kRepeats = 3; // the best of three runs, so a busy machine disturbs the figures less

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    // Flushed per line, so progress shows at once even when stdout is a pipe, where it would
    // otherwise sit in a buffer.
    std::fflush(stdout);
}

QString timingText(const Timing &timing)
{
    return QStringLiteral("%1 ms wall (%2 ms CPU)").arg(benchNumber(timing.wallMs), benchNumber(timing.cpuMs));
}

// About 45 bytes a line, as real lists are.
QString applicantLine(int i)
{
    // Four names against three communities: since 4 and 3 share no factor, a pair repeats only
    // after 12 lines. For i = 5 the name is entry 1, the community entry 2 and the number
    // 110101199000000005.
    static const QStringList names = {QStringLiteral("张三丰"), QStringLiteral("李明"), QStringLiteral("欧阳建国"),
                                      QStringLiteral("王小红")};
    static const QStringList communities = {QStringLiteral("建国门街道东门社区"), QStringLiteral("和平里街道城北社区"),
                                            QStringLiteral("朝阳街道幸福社区")};
    // The LL suffix makes the sum 64-bit; the 18-digit number does not fit an int.
    return QStringLiteral("%1=%2=%3")
        .arg(names.at(i % names.size()))
        .arg(110101199000000000LL + i)
        .arg(communities.at(i % communities.size()));
}

QString houseNumber(int i)
{
    // The parts are i split into groups of two digits, so every index gives a different house. For
    // i = 123456: building 12 + 1 = 13, unit 1234 % 100 + 1 = 35, room 56 + 101 = 157.
    return QStringLiteral("%1号楼%2单元%3").arg(i / 10000 + 1).arg(i / 100 % 100 + 1).arg(i % 100 + 101);
}

// What a house draw hands over after picking 18 winners with houses from pools of a million.
BatchRecord largeBatch(const QStringList &applicants, const QStringList &houses)
{
    BatchRecord batch;
    batch.currentGroupName = QStringLiteral("一居室");
    batch.rewriteHouseList = true;
    // The first kBatch entries are the winners, so both pools start right after them and keep
    // 999,982 entries each. No entry is in both the winners and a pool.
    batch.pool = applicants.mid(kBatch);
    batch.housePool = houses.mid(kBatch);
    QStringList rows;
    for (int i = 0; i < kBatch; ++i) {
        batch.winners.append({i + 1, applicants.at(i), houses.at(i)});
        rows.append(TextLayout::HouseDrawRow(i + 1, applicants.at(i), houses.at(i)));
    }
    // join puts the separator between rows only, so the text has no line break at its end.
    batch.resultText = rows.join(QStringLiteral("\r\n"));
    return batch;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, which the caller cannot tell from a file
    // without content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Times store.save against two plain writes of comparable data and returns whether the save stayed
// within twice the first of them. A failed write prints its reason and also returns false.
bool saveSection(const QString &work)
{
    const AppFolder folder(QDir(work).filePath(QStringLiteral("store")));
    // mkpath creates missing parents and succeeds when the folder is already there, so the work
    // folder can be used again.
    QDir().mkpath(folder.path(QStringLiteral("数据库/摇号数据")));
    QDir().mkpath(folder.path(QStringLiteral("数据库/中签数据")));
    const ResultStore store(folder);

    QStringList applicants;
    QStringList houses;
    // One allocation per list instead of repeated regrowth while a million entries are appended.
    applicants.reserve(kPool);
    houses.reserve(kPool);
    for (int i = 0; i < kPool; ++i) {
        applicants.append(applicantLine(i));
        houses.append(houseNumber(i));
    }
    const BatchRecord batch = largeBatch(applicants, houses);
    const QString applicantFile = folder.path(QStringLiteral("数据库/摇号数据/一居室申购名单.txt"));
    const QString houseFile = folder.path(QStringLiteral("数据库/摇号数据/一居室房源编号.txt"));
    QString error;

    Timing save;
    for (int run = 0; run < kRepeats; ++run) {
        // Every run starts from the lists as the draw screen loaded them.
        if (!TextFile::writeLines(applicantFile, applicants, &error) ||
            !TextFile::writeLines(houseFile, houses, &error)) {
            print(error);
            return false;
        }
        // Started only after the lists are back in place, so refilling them is not counted as part
        // of the save.
        const Stopwatch watch;
        if (!store.save(batch, &error)) {
            print(error);
            return false;
        }
        // The first run is taken as it is, because the default Timing is not a measurement and
        // must not enter the comparison.
        save = run == 0 ? watch.elapsed() : fasterByWall(save, watch.elapsed());
    }

    // (a) The same bytes the save wrote, already encoded, in one file replaced once.
    const QString baselineFile = folder.path(QStringLiteral("baseline.bin"));
    // Read after the last save and outside any timing, so the files hold what the save left in
    // them and the reading costs the baseline nothing.
    const QByteArray bytes =
        readAll(applicantFile) + readAll(houseFile) + readAll(store.winnersFile(batch.currentGroupName));
    Timing written;
    for (int run = 0; run < kRepeats; ++run) {
        const Stopwatch watch;
        QSaveFile file(baselineFile);
        // QSaveFile writes to a temporary file and commit puts it in place of the target, so
        // opening, writing and replacing all fall within the measured time. A short write counts
        // as a failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            print(QStringLiteral("baseline: ") + file.errorString());
            return false;
        }
        written = run == 0 ? watch.elapsed() : fasterByWall(written, watch.elapsed());
    }

    // (b) The same lists encoded as the save encodes them, into one file replaced once:
    // what the save takes beyond this is the price of three files replaced
    // atomically and undoably, and of the rows.
    Timing encoded;
    for (int run = 0; run < kRepeats; ++run) {
        const Stopwatch watch;
        QSaveFile file(baselineFile);
        if (!file.open(QIODevice::WriteOnly)) {
            print(QStringLiteral("baseline: ") + file.errorString());
            return false;
        }
        QByteArray piece;
        // A piece is written out once it reaches 1 MiB (1 << 20). The extra 4096 bytes take the
        // line that crosses that limit, so lines of this size never make the buffer grow.
        piece.reserve((1 << 20) + 4096);
        for (const QStringList *lines : {&batch.pool, &batch.housePool}) {
            for (const QString &line : *lines) {
                TextFile::appendEncoded(&piece, line);
                piece.append("\r\n", 2);
                if (piece.size() >= (1 << 20)) {
                    // The result is not looked at here: QSaveFile remembers a write error and
                    // commit then returns false.
                    file.write(piece);
                    // resize(0) keeps the allocated buffer for the next piece; clear() would give
                    // it up.
                    piece.resize(0);
                }
            }
        }
        // Writes the remainder, which is below 1 MiB and so was not written in the loop.
        file.write(piece);
        if (!file.commit()) {
            print(QStringLiteral("baseline: ") + file.errorString());
            return false;
        }
        encoded = run == 0 ? watch.elapsed() : fasterByWall(encoded, watch.elapsed());
    }
    QFile::remove(baselineFile);

    // Only the comparison with (a) decides the result. A save of 300 ms against 150 ms gives 2.0
    // and still meets the target; 303 ms gives 2.02 and misses it.
    const double ratio = save.wallMs / written.wallMs;
    const bool met = ratio <= 2.0;
    print(QStringLiteral("  save of %1 from a pool of 1,000,000 (applicant and house lists, winners file, rows): %2")
              .arg(kBatch)
              .arg(timingText(save)));
    // A decimal megabyte, 1,000,000 bytes, unlike the 1 MiB pieces above.
    print(QStringLiteral("  (a) baseline, the same %1 MB already encoded, one QSaveFile: %2")
              .arg(benchNumber(double(bytes.size()) / 1e6), timingText(written)));
    print(QStringLiteral("  (b) baseline, the same lists encoded and written with one QSaveFile: %1")
              .arg(timingText(encoded)));
    print(QStringLiteral("  save / (a): %1x   [target at most 2x, wall time: %2]")
              .arg(benchNumber(ratio), met ? QStringLiteral("met") : QStringLiteral("MISSED")));
    // For information only; it has no part in the returned verdict.
    print(QStringLiteral("  save / (b): %1x").arg(benchNumber(save.wallMs / encoded.wallMs)));
    return met;
}

// Has no target to meet: a failure is printed and ends the section without changing the
// benchmark's verdict.
void sheetSection(const QString &work)
{
    ResultReport::Sheet sheet;
    sheet.kind = ResultReport::Kind::DataReport2;
    sheet.drawTitle = QStringLiteral("经济适用住房");
    sheet.currentGroupName = QStringLiteral("一居室");
    sheet.printTime = QDateTime::currentDateTime();
    for (int i = 0; i < 1000; ++i) {
        // Goes through the same line and number formats as the save's lists, so the names and
        // houses repeat those of the first 1,000 pool entries.
        sheet.rows.append({TextLayout::NumberText(i + 1), TextLayout::ResultLine(applicantLine(i)),
                           sheet.currentGroupName, houseNumber(i)});
    }
    const QString path = QDir(work).filePath(QStringLiteral("sheet.pdf"));
    QString error;
    Timing best;
    for (int run = 0; run < kRepeats; ++run) {
        const Stopwatch watch;
        if (!ResultReport::writePdf(sheet, path, &error)) {
            print(error);
            return;
        }
        best = run == 0 ? watch.elapsed() : fasterByWall(best, watch.elapsed());
    }
    // The page count is worked out after the timed runs, so it adds nothing to the figure shown.
    // KB here means 1,000 bytes.
    print(QStringLiteral("  result sheet of 1,000 rows (%1 pages, %2 KB) to PDF: %3")
              .arg(ResultReport::pageCount(sheet, ResultReport::a4Portrait()))
              .arg(benchNumber(double(QFileInfo(path).size()) / 1e3), timingText(best)));
}

} // namespace

bool BenchSections::resultStore(const QString &work)
{
    std::printf("\n== Result store and result sheet ==\n"
                "   (judged on wall time: a save is mostly the disk's work, which CPU time does not see)\n");
    // Kept in a variable so that the sheet is measured even when the save misses its target.
    const bool met = saveSection(work);
    sheetSection(work);
    return met;
}
