// Makes what the browser test opens, with the program's own core: an application folder after a
// real day of draws (imports, a house draw with a discarded batch and printed sheets, an alternate
// draw), its public page, and the core's picks of the worked example of docs/verification.md.
//   publicpagefixture day <folder>       a day with realistic lists; prints the page's path
//   publicpagefixture hostile <folder>   a draw whose names are markup and script
//   publicpagefixture million <folder>   a draw from a list of 1,000,000 applicants
//   publicpagefixture crash <folder>     three openings: one killed and resumed, one killed and given up
//   publicpagefixture example            the worked example's picks, as JSON
#include "DrawRecord.h"
#include "DrawSession.h"
#include "Globals.h"
#include "ImportRecord.h"
#include "ListCopyQueue.h"
#include "PublicPage.h"
#include "RecordedDraw.h"
#include "SessionPickSource.h"
#include "TextFile.h"
#include "WinnerRows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

[[noreturn]] void die(const QString &what)
{
    std::fprintf(stderr, "publicpagefixture: %s\n", what.toUtf8().constData());
    std::exit(2);
}

void ok(const DrawSession::Outcome &outcome, const char *step)
{
    if (!outcome.ok)
        die(QStringLiteral("%1: %2").arg(QLatin1String(step), outcome.message));
}

const QString kGroup = QStringLiteral("一居室");

AppFolder makeFolder(const QString &root)
{
    QDir dir(root);
    if (dir.exists() && !dir.isEmpty())
        die(QStringLiteral("the folder must be new or empty: ") + root);
    for (const char *sub : {"数据库/摇号数据", "数据库/中签数据", "LOOG"})
        dir.mkpath(QString::fromUtf8(sub));
    return AppFolder(dir.absolutePath());
}

// Writes a list file as an import stores it and records the store.
void importList(const AppFolder &app, const QString &relative, const QStringList &lines)
{
    QString error;
    const QString path = app.path(relative);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(TextFile::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"))) < 0)
        die(QStringLiteral("cannot write ") + path);
    file.close();
    if (ImportRecord::recordStore(app, kGroup, {path}, {lines.size()}, &error).size() != 1)
        die(error);
}

QString applicantsFile()
{
    return QStringLiteral("数据库/摇号数据/%1申购名单.txt").arg(kGroup);
}

QString housesFile()
{
    return QStringLiteral("数据库/摇号数据/%1房源编号.txt").arg(kGroup);
}

// Names, ID numbers (with their check character) and communities as real lists have them.
QStringList realisticApplicants(int count)
{
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董潘袁"
                                            "蔡蒋余于杜叶程魏苏吕丁任卢姚沈钟姜崔谭陆范汪廖石金");
    const QString given =
        QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英文华建国志红玉梅海燕雪晨宇浩然欣怡子涵");
    const QStringList communities = {QStringLiteral("东门社区"),     QStringLiteral("柳河湾社区"),
                                     QStringLiteral("南湖花园社区"), QStringLiteral("北站社区"),
                                     QStringLiteral("新华里社区"),   QStringLiteral("桃源街道金桥社区")};
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString name = surnames.at((i * 7) % surnames.size());
        name += given.at((i * 13) % given.size());
        if (i % 3 != 0)
            name += given.at((i * 29 + 5) % given.size());
        const QString body = QStringLiteral("420106%1%2%3%4")
                                 .arg(1960 + i % 40)
                                 .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(100 + i % 900, 3, 10, QLatin1Char('0'));
        int sum = 0;
        for (int d = 0; d < 17; ++d)
            sum += (body.at(d).unicode() - u'0') * weights[d];
        lines.append(name + u'=' + body + QLatin1Char(checks[sum % 11]) + u'=' +
                     communities.at(i % communities.size()));
    }
    return lines;
}

QStringList realisticHouses(int count)
{
    QStringList houses;
    for (int i = 0; i < count; ++i)
        houses.append(QStringLiteral("%1栋%2单元%3%4")
                          .arg(3 + i / 8)
                          .arg(1 + (i / 4) % 2)
                          .arg(5 + i % 4)
                          .arg(i % 2 ? 2 : 1, 2, 10, QLatin1Char('0')));
    return houses;
}

Globals settings(int menuChoice, int drawForm)
{
    Globals g;
    g.MenuChoice = menuChoice;
    g.DrawForm = drawForm;
    g.GroupType = 0;
    g.GroupName1 = kGroup;
    g.DrawTitle = QStringLiteral("柳河湾经济适用住房");
    return g;
}

// One batch: parameters, start, reveal, then save (and print) or discard.
enum class Then { Save, SaveAndPrint, Discard };
void batch(RecordedDraw &draw, int batchNumber, int start, int count, Then then)
{
    ok(draw.applyParameters({QString::number(batchNumber), QString::number(start), QString::number(count)}),
       "parameters");
    ok(draw.startDraw(), "start");
    ok(draw.revealDraw(), "reveal");
    if (then == Then::Discard) {
        ok(draw.discard(), "discard");
    } else {
        ok(draw.save(), "save");
        if (then == Then::SaveAndPrint)
            ok(draw.print(), "print");
    }
    draw.session().prepareNextBatch();
}

// A draw opened in the order of the hall: the commitment shown, then the notary's numbers.
void openInPublic(RecordedDraw &draw, Globals &g, const QString &numbers, const char *what)
{
    ok(draw.open(g), what);
    ok(draw.showCommitment(), "commitment shown");
    ok(draw.setNotaryNumbers(numbers), "notary");
}

QString writePage(const AppFolder &app, const Globals &g)
{
    QString error;
    const QList<WinnerRows::Group> groups = WinnerRows::read(app, {kGroup}, g.DrawForm != 0, &error);
    if (!error.isEmpty())
        die(error);
    const QString page = app.path(QStringLiteral("公示网页.html"));
    if (!PublicPage::write(page, PublicPage::gather(app, g.DrawTitle, groups, QDateTime::currentDateTime()), &error))
        die(error);
    return page;
}

QString day(const QString &root)
{
    const AppFolder app = makeFolder(root);
    importList(app, applicantsFile(), realisticApplicants(40));
    importList(app, housesFile(), realisticHouses(24));
    {
        Globals g = settings(1, 1);
        RecordedDraw draw(app, DrawSession::Form::ApplicantsAndHouses);
        openInPublic(draw, g, QStringLiteral("6 2 5 1 3"), "open");
        batch(draw, 1, 0, 6, Then::SaveAndPrint);
        batch(draw, 2, 6, 3, Then::Discard);
        batch(draw, 3, 6, 5, Then::SaveAndPrint);
        ok(draw.close(), "close");
    }
    Globals g = settings(2, 1);
    RecordedDraw alternate(app, DrawSession::Form::ApplicantsAndHouses);
    openInPublic(alternate, g, QStringLiteral("4 4 0 9"), "open alternate");
    batch(alternate, 1, 0, 4, Then::SaveAndPrint);
    ok(alternate.close(), "close alternate");
    ListCopyQueue::waitAll();
    return writePage(app, g);
}

// The process dies with a batch revealed: the object is left as a kill leaves it, nothing of it runs again.
void dieWithBatchRevealed(RecordedDraw *draw, int batchNumber, int start, int count)
{
    ok(draw->applyParameters({QString::number(batchNumber), QString::number(start), QString::number(count)}),
       "parameters");
    ok(draw->startDraw(), "start");
    ok(draw->revealDraw(), "reveal");
    ListCopyQueue::waitAll();
}

QString crash(const QString &root)
{
    const AppFolder app = makeFolder(root);
    importList(app, applicantsFile(), realisticApplicants(30));
    importList(app, housesFile(), realisticHouses(20));
    {
        // Opening 1: a batch saved, the second killed revealed; the screen reopened restores and saves it.
        Globals g = settings(1, 1);
        auto *killed = new RecordedDraw(app, DrawSession::Form::ApplicantsAndHouses);
        openInPublic(*killed, g, QStringLiteral("3 1 4 1 5 9"), "open");
        batch(*killed, 1, 0, 4, Then::SaveAndPrint);
        dieWithBatchRevealed(killed, 2, 4, 3);
        Globals again = settings(1, 1);
        RecordedDraw draw(app, DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(again), "reopen");
        if (!draw.resumed())
            die(QStringLiteral("the killed batch was not restored"));
        ok(draw.save(), "save restored");
        draw.session().prepareNextBatch();
        batch(draw, 3, 7, 2, Then::Save);
        ok(draw.close(), "close");
    }
    {
        // Opening 2: a notice printed, no notary's numbers, a batch killed revealed and then given up.
        Globals g = settings(1, 1);
        auto *killed = new RecordedDraw(app, DrawSession::Form::ApplicantsAndHouses);
        ok(killed->open(g), "open");
        ok(killed->printNotice(), "notice printed");
        ok(killed->declineNotaryNumbers(), "without numbers");
        dieWithBatchRevealed(killed, 4, 9, 3);
        const QList<RecordedDraw::UnsettledDraw> left = RecordedDraw::unsettledDraws(app, kGroup);
        if (left.size() != 1)
            die(QStringLiteral("the killed draw is not unsettled"));
        ok(RecordedDraw::giveUp(app, left.first().recordPath, QStringLiteral("操作员放弃本批")), "give up");
    }
    Globals g = settings(2, 1);
    RecordedDraw alternate(app, DrawSession::Form::ApplicantsAndHouses);
    openInPublic(alternate, g, QStringLiteral("2 7 1 8 2 8"), "open alternate");
    batch(alternate, 1, 0, 3, Then::SaveAndPrint);
    ok(alternate.close(), "close alternate");
    ListCopyQueue::waitAll();
    return writePage(app, g);
}

QString hostile(const QString &root)
{
    const AppFolder app = makeFolder(root);
    importList(app, applicantsFile(),
               {QStringLiteral("</script><script>window.injected++</script>=110101199001011237=东门社区"),
                QStringLiteral("<b>赵&amp;钱</b>=110101199001011253=<i>南湖</i>&lt;社区")});
    Globals g = settings(1, 0);
    g.DrawTitle = QStringLiteral("<script>window.injected=2</script>经济适用住房");
    RecordedDraw draw(app, DrawSession::Form::Applicants);
    openInPublic(draw, g, QStringLiteral("1 2"), "open");
    batch(draw, 1, 0, 2, Then::Save);
    ok(draw.close(), "close");
    ListCopyQueue::waitAll();
    return writePage(app, g);
}

QString million(const QString &root)
{
    const AppFolder app = makeFolder(root);
    QStringList lines;
    lines.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        lines.append(QStringLiteral("申请人%1=1101011990%2=东门社区").arg(i).arg(i, 8, 10, QLatin1Char('0')));
    importList(app, applicantsFile(), lines);
    lines.clear();
    Globals g = settings(1, 0);
    RecordedDraw draw(app, DrawSession::Form::Applicants);
    openInPublic(draw, g, QStringLiteral("9 1 7 3 3 0"), "open");
    batch(draw, 1, 0, 10000, Then::Save);
    batch(draw, 2, 10000, 2000, Then::Discard);
    batch(draw, 3, 10000, 5000, Then::Save);
    ok(draw.close(), "close");
    ListCopyQueue::waitAll();
    return writePage(app, g);
}

// docs/verification.md: S = 00..1f, notary "3 5 1 6", batch 1, A1..A5 and H1..H4, 2 winners.
QJsonObject example()
{
    SessionPickSource source(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
                             QStringLiteral("3 5 1 6"));
    DrawSession session(source, DrawSession::Form::ApplicantsAndHouses);
    session.setUp(
        QStringLiteral("经济适用住房"), kGroup, false,
        {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5")},
        {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4")});
    ok(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}), "parameters");
    source.beginBatch(1);
    ok(session.startDraw(), "start");
    QJsonArray picks;
    for (const DrawSession::Winner &winner : session.winners())
        picks.append(
            QJsonObject{{QStringLiteral("applicant"), winner.recordLine}, {QStringLiteral("house"), winner.house}});
    return {{QStringLiteral("picks"), picks}};
}

} // namespace

// A day an earlier version of the program recorded (one stream of picks per batch, no chain of
// openings), as an auditor finds it: the page is made over it by this version.
QString earlier(const QString &root)
{
    const AppFolder app = makeFolder(root);
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-R"), QStringLiteral(LOTTERY_FIXTURES_DIR "/earlier-day/."), root});
    if (!copy.waitForFinished(60000) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
        die(QStringLiteral("cannot copy the earlier day into ") + root);
    return writePage(app, settings(1, 1));
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    const QString mode = arguments.value(0);
    if (mode == QStringLiteral("example")) {
        out << QJsonDocument(example()).toJson(QJsonDocument::Compact) << '\n';
        return 0;
    }
    const std::function<QString(const QString &)> makers[] = {day, hostile, million, crash, earlier};
    const QStringList modes{QStringLiteral("day"), QStringLiteral("hostile"), QStringLiteral("million"),
                            QStringLiteral("crash"), QStringLiteral("earlier")};
    if (!modes.contains(mode) || arguments.size() != 2)
        die(QStringLiteral("usage: publicpagefixture day|hostile|million|crash|earlier <folder> | example"));
    out << makers[modes.indexOf(mode)](arguments.at(1)) << '\n';
    return 0;
}
