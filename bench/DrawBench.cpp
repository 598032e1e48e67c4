// The draw with a million applicants and a million houses: loading the two
// list files, drawing batches, rolling ticks, and the memory all of it takes.

#include "Sections.h"

#include "BenchClock.h"

#include "AppFolder.h"
#include "DrawSession.h"
#include "Globals.h"
#include "RandomSource.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>

namespace {

constexpr int kLines = 1000000;
constexpr int kRepeats = 3; // the best of three runs, so a busy machine disturbs the figures less

const QString kGroup = QStringLiteral("一居室");

// Prints one figure; with a limit, whether it is met (lower is better).
bool report(const QString &label, const QString &figure, double value = 0, double limit = 0,
            const QString &target = QString())
{
    QString line = QStringLiteral("  %1: %2").arg(label, figure);
    // Without a target the line is plain information: value and limit are ignored and it counts as
    // met.
    const bool met = target.isEmpty() || value <= limit;
    if (!target.isEmpty())
        line +=
            QStringLiteral("   [target %1: %2]").arg(target, met ? QStringLiteral("met") : QStringLiteral("MISSED"));
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return met;
}

// Only the CPU time is held against the limit; the wall time is printed beside it.
bool reportTiming(const QString &label, const Timing &timing, double limitMs = 0, const QString &target = QString())
{
    return report(label,
                  QStringLiteral("%1 ms CPU (%2 ms wall)").arg(benchNumber(timing.cpuMs), benchNumber(timing.wallMs)),
                  timing.cpuMs, limitMs, target);
}

// Peak resident memory of the process since the last reset, in MiB.
double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The kernel gives this value in kB, so "VmHWM: 409600 kB" becomes 400 MiB. A result of -1
        // means that no value could be read.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts a new peak: "5" resets the high-water mark to the present size (Linux 4.0 and later).
void resetPeakMemory()
{
    // If this file cannot be opened the old mark stays, and a later peak would still include the
    // memory used before the call.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Splits a text into one string per UTF-16 unit. That suits the texts passed here, but a character
// that needs a surrogate pair would be cut in half, which is why the rare ones are built with
// fromUcs4 instead.
QStringList characters(const char16_t *text)
{
    QStringList list;
    const QString all = QString::fromUtf16(text);
    for (const QChar c : all)
        list.append(QString(c));
    return list;
}

// Varied names (two to four characters, now and then a rare character that
// needs four bytes), 18- and some 15-digit ID numbers, district, street and
// community names: about 45 bytes a line, as real lists are.
QStringList makeApplicants(std::mt19937_64 &engine)
{
    const QStringList surnames = characters(
        u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔"
        u"钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    const QStringList given =
        characters(u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕彬鹏辉建国建华志强志明海燕晓东"
                   u"晓红春梅秋菊冬梅立新永刚卫东文静雪梅丹丹婷婷欣怡子涵浩然宇轩梓萱一诺思远嘉怡");
    const QStringList rare = {QString::fromUcs4(U"\U00020BB7"), QString::fromUcs4(U"\U0002A6A5"), QStringLiteral("堃"),
                              QStringLiteral("珺"), QStringLiteral("昇")};
    const QStringList districts = characters(u"东西南北中");
    const QStringList streets = {
        QStringLiteral("建国门街道"), QStringLiteral("和平里街道"), QStringLiteral("朝阳街道"),
        QStringLiteral("新华街道"),   QStringLiteral("解放路街道"), QStringLiteral("人民路街道"),
        QStringLiteral("长安街道"),   QStringLiteral("幸福街道"),   QStringLiteral("光明街道")};
    const QStringList communities = {
        QStringLiteral("东门社区"),   QStringLiteral("西城社区"), QStringLiteral("城北社区"),
        QStringLiteral("幸福里社区"), QStringLiteral("花园社区"), QStringLiteral("锦绣家园社区"),
        QStringLiteral("南湖社区"),   QStringLiteral("枫林社区"), QStringLiteral("青年路社区"),
        QStringLiteral("滨河湾社区"), QStringLiteral("翠竹社区"), QStringLiteral("新村社区")};
    // Gives back a reference into the list, so the list must outlive its use, and it must not be
    // empty because its size is the divisor.
    auto pick = [&engine](const QStringList &list) -> const QString & {
        return list.at(qsizetype(engine() % quint64(list.size())));
    };

    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const quint64 roll = engine() % 100;
        QString name = pick(surnames);
        // With the one-character surname, 40 names in 100 have two characters, 55 have three and 5
        // have four. On average one given-name character in a thousand comes from the rare list.
        const int givenCount = roll < 40 ? 1 : (roll < 95 ? 2 : 3);
        for (int g = 0; g < givenCount; ++g)
            name += (engine() % 1000 == 0) ? pick(rare) : pick(given);
        QString id = QStringLiteral("%1").arg(engine() % 1000000, 6, 10, QLatin1Char('0'));
        id += QStringLiteral("%1%2%3")
                  .arg(1940 + engine() % 70)
                  .arg(1 + engine() % 12, 2, 10, QLatin1Char('0'))
                  .arg(1 + engine() % 28, 2, 10, QLatin1Char('0'));
        // The last four places are plain random digits; no check character is worked out for these
        // numbers.
        id += QStringLiteral("%1").arg(engine() % 10000, 4, 10, QLatin1Char('0'));
        // Dropping places 6 and 7 (the century) and the last one turns 123456197001023456 into
        // 123456700102345. The X is set only in the other branch, because index 17 exists only in
        // the 18-character form.
        if (engine() % 10 == 0)
            id = id.first(6) + id.sliced(8, 9); // the old 15-digit form: two-digit year, no check digit
        else if (engine() % 11 == 0)
            id[17] = u'X';
        const QString community = pick(districts) + QStringLiteral("区") + pick(streets) + pick(communities);
        lines.append(name + u'=' + id + u'=' + community);
    }
    return lines;
}

QStringList makeHouses(std::mt19937_64 &engine)
{
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        // For i = 2345 this gives building 2, unit 2, room 246. A building takes 2,000 rows and a
        // unit 200, so no two rows share all three numbers, with or without the suffix added
        // below.
        const int building = 1 + i / 2000;
        const int unit = 1 + (i / 200) % 10;
        const int room = 101 + (i % 200);
        lines.append(QStringLiteral("%1号楼%2单元%3").arg(building).arg(unit).arg(room) +
                     ((engine() % 20 == 0) ? QStringLiteral("室") : QString()));
    }
    return lines;
}

// The baseline: the two files read and decoded, nothing else.
Timing readAndDecode(const QStringList &paths)
{
    Stopwatch watch;
    qsizetype characters = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
        // The decoder does its work when its result is turned into a QString, so hasError can only
        // be asked after this line.
        const QString text = decoder(bytes);
        if (decoder.hasError())
            qFatal("cannot decode %s", qPrintable(path));
        characters += text.size();
    }
    const Timing timing = watch.elapsed();
    // Using the total keeps the decoded text from being work without a result, and two empty files
    // stop the run instead of passing as a very fast baseline.
    if (characters == 0)
        qFatal("nothing decoded");
    return timing;
}

} // namespace

// Writes the two generated lists, then measures loading, drawing, rolling and record-making on
// them. The stages build on each other: the session kept from the last load draws both batches,
// the batch of 10,000 is still unrevealed while the ticks roll, and its reveal supplies the
// record. A failed step returns false at once, whereas a missed target only clears met, so the
// later figures are still printed.
bool BenchSections::drawSession(const QString &work)
{
    std::printf("\n== Draw: 1,000,000 applicants and 1,000,000 houses ==\n"
                "   (targets are judged on CPU time, the work's own cost on this shared machine)\n");
    bool met = true;

    const AppFolder folder(QDir(work).filePath(QStringLiteral("draw")));
    QDir().mkpath(folder.path(QStringLiteral("数据库/摇号数据")));
    const QString applicantPath =
        folder.path(QStringLiteral("数据库/摇号数据/") + kGroup + QStringLiteral("申购名单.txt"));
    const QString housePath = folder.path(QStringLiteral("数据库/摇号数据/") + kGroup + QStringLiteral("房源编号.txt"));
    {
        // The fixed seed makes the same lists on each run of a build, so figures can be compared.
        // The houses carry on from where the applicants left the engine, so the order of the two
        // calls affects the content.
        std::mt19937_64 engine(20240611);
        QString error;
        if (!TextFile::writeLines(applicantPath, makeApplicants(engine), &error) ||
            !TextFile::writeLines(housePath, makeHouses(engine), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    report(QStringLiteral("applicant list file"),
           QStringLiteral("%1 MB GB18030").arg(benchNumber(double(QFileInfo(applicantPath).size()) / 1e6)));
    report(QStringLiteral("house list file"),
           QStringLiteral("%1 MB GB18030").arg(benchNumber(double(QFileInfo(housePath).size()) / 1e6)));

    // The generated lists are gone; give their memory back so the peak below is the draw's own.
    malloc_trim(0);
    resetPeakMemory();
    // Read straight after the reset, this is about what the process holds before the measured work
    // starts.
    const double memoryBefore = peakMemoryMiB();

    // (a) The baseline, then (b) the session's load of the same two files; the best of three each.
    Timing baseline{1e300, 1e300};
    for (int i = 0; i < kRepeats; ++i)
        baseline = fasterByCpu(baseline, readAndDecode({applicantPath, housePath}));

    SystemRandomSource random;
    Globals settings;
    settings.DrawTitle = QStringLiteral("Velmora经济适用住房");
    settings.GroupName1 = kGroup;
    settings.MenuChoice = 1;
    // Starts far above a real timing, so the first run replaces it. The wall time reported later
    // belongs to the run with the least CPU time and need not be the shortest one.
    Timing load{1e300, 1e300};
    std::unique_ptr<DrawSession> session;
    for (int i = 0; i < kRepeats; ++i) {
        // The previous session is freed before the next one is built. Otherwise two loaded
        // sessions would exist at the same moment and the peak in (e) would count both. It also
        // keeps the freeing outside the stopwatch.
        session.reset();
        session = std::make_unique<DrawSession>(random, DrawSession::Form::ApplicantsAndHouses);
        Stopwatch watch;
        const DrawSession::Outcome outcome = session->load(folder, settings);
        const Timing timing = watch.elapsed();
        if (!outcome.ok) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(outcome.message));
            return false;
        }
        load = fasterByCpu(load, timing);
    }
    if (session->poolSize() != kLines || session->housePoolSize() != kLines) {
        std::fprintf(stderr, "the lists did not load whole\n");
        return false;
    }
    reportTiming(QStringLiteral("(a) read and decode both files, QStringDecoder (baseline)"), baseline);
    reportTiming(QStringLiteral("(b) DrawSession load of both files"), load);
    // report stands to the left of && met, so its line is printed even after an earlier target was
    // missed. A load of 300 ms CPU against a baseline of 200 ms gives 1.5 and meets the limit of
    // 2.
    met = report(QStringLiteral("    load / baseline"),
                 QStringLiteral("%1x CPU (%2x wall)")
                     .arg(benchNumber(load.cpuMs / baseline.cpuMs), benchNumber(load.wallMs / baseline.wallMs)),
                 load.cpuMs / baseline.cpuMs, 2.0, QStringLiteral("at most 2x")) &&
          met;

    // (c) Batches of winners, each paired with a house.
    auto batch = [&](int count, Timing *timing) {
        // The session's own batch and start numbers are handed back to it and only the count is
        // new. This happens before the stopwatch starts, so the figure covers startDraw alone.
        session->applyParameters(
            {QString::number(session->batchNumber()), QString::number(session->startNumber()), QString::number(count)});
        Stopwatch watch;
        const DrawSession::Outcome outcome = session->startDraw();
        *timing = watch.elapsed();
        if (!outcome.ok || session->winners().size() != count) {
            std::fprintf(stderr, "batch of %d failed: %s\n", count, qPrintable(outcome.message));
            return false;
        }
        return true;
    };
    Timing batch18;
    Timing batch10000;
    if (!batch(18, &batch18))
        return false;
    // The batch of 18 is taken through reveal and save mark before the next one is prepared, in
    // the order a real draw follows. Only prepareNextBatch is timed.
    session->revealDraw();
    session->markSaved();
    Stopwatch nextWatch;
    session->prepareNextBatch();
    const Timing nextBatch = nextWatch.elapsed();
    if (!batch(10000, &batch10000))
        return false;
    reportTiming(QStringLiteral("(c) batch of 18 winners"), batch18);
    met = reportTiming(QStringLiteral("(c) batch of 10,000 winners"), batch10000, 50, QStringLiteral("under 50 ms")) &&
          met;
    reportTiming(QStringLiteral("    next batch (prepareNextBatch) after the batch of 18"), nextBatch);

    // (d) Rolling ticks: 14 random rows each, from the rolling pools.
    const int ticks = 1000;
    // The time covers both the roll and the making of the box text. The summed text length shows
    // afterwards that rows really appeared, as blank ticks would look very fast.
    Stopwatch tickWatch;
    qsizetype shown = 0;
    for (int i = 0; i < ticks; ++i) {
        session->rollTick();
        shown += session->resultBoxText().size();
    }
    Timing perTick = tickWatch.elapsed();
    // The stopwatch ran over all the ticks, so a total of 150 ms becomes 0.15 ms for one tick,
    // inside the 0.2 ms limit.
    perTick.cpuMs /= ticks;
    perTick.wallMs /= ticks;
    if (shown == 0) {
        std::fprintf(stderr, "no rows rolled\n");
        return false;
    }
    met = reportTiming(QStringLiteral("(d) one rolling tick of 14 rows (mean of 1,000)"), perTick, 0.2,
                       QStringLiteral("under 0.2 ms")) &&
          met;

    // The ticks are over, so the batch of 10,000 can be revealed; its winners go into the record
    // made next.
    session->revealDraw();
    Stopwatch recordWatch;
    const BatchRecord record = session->batchRecord();
    const Timing recordTiming = recordWatch.elapsed();
    // The winners of both batches have left the pool: 1,000,000 - 18 - 10,000 = 989,982 rows must
    // remain. A change to either batch size has to be carried over to this check.
    if (record.winners.size() != 10000 || record.pool.size() != kLines - 10018) {
        std::fprintf(stderr, "the batch record is incomplete\n");
        return false;
    }
    reportTiming(QStringLiteral("    batch record for a save (both pools put together)"), recordTiming);

    // (e) Everything above: the baseline, three loads, the batches, the ticks and the record.
    const double peak = peakMemoryMiB();
    // The limit applies to the whole peak, including what the process held before the section's
    // work.
    met = report(QStringLiteral("(e) peak memory"),
                 QStringLiteral("%1 MiB (%2 MiB before the section's work)")
                     .arg(benchNumber(peak), benchNumber(memoryBefore)),
                 peak, 400, QStringLiteral("under 400 MiB")) &&
          met;
    return met;
}
