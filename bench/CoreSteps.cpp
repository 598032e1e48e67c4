// The core's own steps, each run in a fresh process: an import (read, then shuffle and
// store twice, close) and a draw (load of both lists, two batches of 10,000 saved, close).

#include "BenchCommands.h"

#include "AppFolder.h"
#include "DrawDataFiles.h"
#include "DrawSession.h"
#include "Globals.h"
#include "ImportLists.h"
#include "ImportRecord.h"
#include "ListCheck.h"
#include "RandomSource.h"
#include "ResultStore.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kGroup = QStringLiteral("一居室");
constexpr int kBatch = 10000;
// The least time from a result appearing on the screen to the key that stores it: a batch rolls,
// the operator stops it, the notary sees the winners, then the operator presses the save key; a
// shuffled list is shown before the store key is pressed.
constexpr int kOperatorPauseMs = 300;

} // namespace

int BenchCommands::importSteps(const QString &work, qsizetype rows)
{
    const AppFolder folder(QDir(work).filePath(QStringLiteral("import")));
    SystemRandomSource random;
    auto lists = std::make_unique<ImportLists>(DrawDataFiles(folder), kGroup, ImportLists::Form::Applicants);
    qint64 start = nowNs();
    const ImportLists::Append appended = lists->appendApplicantFile(QDir(work).filePath(QStringLiteral("source.txt")));
    printFigure("read_ms", elapsedMs(start));
    if (!appended.ok() || appended.added != rows) {
        std::fprintf(stderr, "import: %s\n", qPrintable(appended.error));
        return 1;
    }
    // The list check the store key runs first (its report is timed through the screens).
    start = nowNs();
    const ListCheck::Report report = ListCheck::check(lists->applicantLines(), EncodedLines(), {});
    printFigure("check_ms", elapsedMs(start));
    printFigure("check_findings", double(report.findings.size()));
    // Shuffled, then stored as the screen does it. pause: the time the operator looks at the new
    // order before pressing the store key.
    const auto shuffleAndStore = [&](int pauseMs, const char *shuffleFigure, const char *storeFigure) {
        qint64 start = nowNs();
        lists->shuffle(random);
        printFigure(shuffleFigure, elapsedMs(start));
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
        start = nowNs();
        QString error;
        // With its import record (the list's copy and its line), as the screen stores it.
        QStringList fingerprints;
        if (!lists->store(&error, {}, [&](SaveIntent &intent, const QList<StoredListFile> &written, QString *recordError) {
                return ImportRecord::addStore(folder, intent, kGroup, written, &fingerprints, recordError);
            })) {
            std::fprintf(stderr, "store: %s\n", qPrintable(error));
            return false;
        }
        printFigure(storeFigure, elapsedMs(start));
        return true;
    };
    // The first store as an operator presses it; the second the moment the list is shuffled
    // again, which no operator can do: that store also works out the file's checksum.
    if (!shuffleAndStore(kOperatorPauseMs, "shuffle_ms", "store_ms") ||
        !shuffleAndStore(0, "shuffle_again_ms", "store_at_once_ms"))
        return 1;
    printFigure("store_bytes", double(QFileInfo(lists->applicantListPath()).size()));
    start = nowNs();
    lists.reset();
    printFigure("close_ms", elapsedMs(start));
    return 0;
}

int BenchCommands::drawSteps(const QString &work, qsizetype rows)
{
    const AppFolder folder(QDir(work).filePath(QStringLiteral("draw")));
    SystemRandomSource random;
    Globals settings;
    settings.DrawTitle = QStringLiteral("经济适用住房");
    settings.GroupName1 = kGroup;
    settings.MenuChoice = 1;
    auto session = std::make_unique<DrawSession>(random, DrawSession::Form::ApplicantsAndHouses);
    qint64 start = nowNs();
    const DrawSession::Outcome loaded = session->load(folder, settings);
    printFigure("load_ms", elapsedMs(start));
    if (!loaded.ok || session->poolSize() != rows || session->housePoolSize() != rows) {
        std::fprintf(stderr, "load: %s\n", qPrintable(loaded.message));
        return 1;
    }
    const ResultStore store(folder);
    // A batch drawn, revealed and saved as the screen does it. pause: the time between the reveal
    // and the save key, when the winners are on the screen.
    const auto drawAndSave = [&](int count, int pauseMs, const char *pickFigure, const char *saveFigure) {
        session->applyParameters(
            {QString::number(session->batchNumber()), QString::number(session->startNumber()), QString::number(count)});
        qint64 start = nowNs();
        const DrawSession::Outcome drawn = session->startDraw();
        session->revealDraw();
        printFigure(pickFigure, elapsedMs(start));
        if (!drawn.ok || session->winners().size() != count) {
            std::fprintf(stderr, "draw: %s\n", qPrintable(drawn.message));
            return false;
        }
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
        start = nowNs();
        QString error;
        if (!store.save(session->batchRecord(), &error)) {
            std::fprintf(stderr, "save: %s\n", qPrintable(error));
            return false;
        }
        printFigure(saveFigure, elapsedMs(start));
        session->markSaved();
        return true;
    };
    // The first batch as an operator saves it: the key pressed once the winners are shown. The
    // second saved the moment it is revealed, which no operator can do: the save then also
    // works out the pools' checksums that a real batch has ready.
    const int count = int(std::min<qsizetype>(kBatch, rows / 2));
    if (!drawAndSave(count, kOperatorPauseMs, "pick_ms", "save_ms") ||
        !drawAndSave(int(std::min<qsizetype>(count, session->poolSize())), 0, "pick_again_ms", "save_at_once_ms"))
        return 1;
    const DrawDataFiles files(folder);
    printFigure("save_bytes",
                double(QFileInfo(files.applicantListPath(kGroup)).size() +
                       QFileInfo(files.houseListPath(kGroup)).size() + QFileInfo(store.winnersFile(kGroup)).size()));
    start = nowNs();
    session.reset();
    printFigure("close_ms", elapsedMs(start));
    return 0;
}
