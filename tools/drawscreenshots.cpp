// Takes the pictures of the draw screens for the documentation: a group of
// sample applicants and houses in a temporary application folder, each screen
// full-screen in its ready, rolling, revealed and parameters-panel states; then
// the projector's hard cases at 1024x768 and 1920x1080: a 13-character draw
// name with 候补, 7-digit counts and a 20-character community name; and the
// import screen's progress panel while it stores a million applicants.
// Run it under a display server (xvfb-run -s "-screen 0 1920x1080x24") so the
// screens render as they do on a projector.
#include "ApplicantImportScreen.h"
#include "CheckReport.h"
#include "ChineseIdNumber.h"
#include "Dialogs.h"
#include "DrawScreen.h"
#include "HouseDrawScreen.h"
#include "ListCheckDialog.h"
#include "LongListView.h"
#include "SheetColumnDialog.h"
#include "Globals.h"
#include "RandomSource.h"
#include "TextFile.h"

#include <QLocale>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QScrollBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Shows nothing: the pictures are taken without anyone to answer.
class SilentDialogs : public Dialogs
{
public:
    void message(QWidget *, const QString &, const QString &text, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    // Only the confirmation of the notary's numbers is answered Yes: the pictures need a draw.
    bool question(QWidget *, const QString &, const QString &text, Answer) override
    {
        return text.startsWith(QStringLiteral("公证随机数"));
    }
    QString openFileName(QWidget *) override { return QString(); }
    QString saveFileName(QWidget *) override { return QString(); }
    bool printerSetup(QWidget *, QPrinter *) override { return false; }
    bool chooseSheetColumns(QWidget *, const QString &, const SheetTable &, bool, SheetColumns *) override
    {
        return false;
    }
    bool confirmListCheck(QWidget *, const QString &, const ListCheck::Report &) override { return false; }
    int chooseItem(QWidget *, const QString &, const QStringList &, int current) override { return current; }
};

QStringList sampleApplicants(int count)
{
    const QString surnames = QStringLiteral(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟"
        "谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    const QString given =
        QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰红梅建国志新春海燕文斌宇浩然子涵欣怡晨阳");
    const QStringList communities = {QStringLiteral("东门社区"), QStringLiteral("西城社区"),
                                     QStringLiteral("南湖社区"), QStringLiteral("北苑社区"),
                                     QStringLiteral("城关社区"), QStringLiteral("滨江社区")};
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString name = surnames.at((i * 7) % surnames.size());
        name += given.at((i * 13) % given.size());
        if (i % 3 != 0)
            name += given.at((i * 5 + 3) % given.size());
        // Names of four characters too, so the pictures show the columns holding.
        if (i % 5 == 4)
            name += given.at((i * 3 + 1) % given.size());
        // Some applicants still hold the old 15-digit card.
        const QString id =
            i % 11 == 5
                ? QStringLiteral("4201027%1").arg(30000000 + qint64(i) * 7919 % 9999999, 8, 10, QLatin1Char('0'))
                : QStringLiteral("42010219%1%2")
                      .arg(60 + i % 35)
                      .arg(qint64(i) * 104729 % 100000000, 8, 10, QLatin1Char('0'));
        lines.append(name + QLatin1Char('=') + id + QLatin1Char('=') + communities.at(i % communities.size()));
    }
    return lines;
}

// Every fourth applicant lives in a community with a 20-character name.
QStringList withLongCommunities(QStringList lines)
{
    const QString longCommunity = QStringLiteral("幸福里街道第一百二十三号社区居民委员会东");
    for (qsizetype i = 0; i < lines.size(); i += 4)
        lines[i] = lines[i].section(QLatin1Char('='), 0, 1) + QLatin1Char('=') + longCommunity;
    return lines;
}

QStringList sampleHouses(int count)
{
    QStringList houses;
    for (int i = 0; i < count; ++i)
        houses.append(QStringLiteral("%1栋%2").arg(1 + i / 60).arg(101 + (i % 60) / 4 * 100 + i % 4));
    return houses;
}

void settle(int milliseconds = 150)
{
    for (int i = 0; i < milliseconds / 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

bool save(QWidget *screen, const QString &path)
{
    settle();
    const bool ok = screen->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

bool shoot(DrawScreen &screen, const QString &out, const QString &prefix)
{
    bool ok = true;
    // Without a window manager a full-screen request may not resize the window.
    screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
    screen.showFullScreen();
    settle(400);
    // First the opening: the commitment in full before the notary's numbers.
    ok &= save(&screen, out + QStringLiteral("/%1-opening.png").arg(prefix));
    screen.declareCommitmentShown();
    screen.typeNotaryNumbers(QStringLiteral("3 5 1 6 2 4"));
    ok &= save(&screen, out + QStringLiteral("/%1-ready.png").arg(prefix));
    screen.openParameters();
    ok &= save(&screen, out + QStringLiteral("/%1-parameters.png").arg(prefix));
    screen.hideParameters();
    screen.startDraw();
    for (int i = 0; i < 3; ++i)
        screen.rollTick();
    ok &= save(&screen, out + QStringLiteral("/%1-rolling.png").arg(prefix));
    screen.revealDraw();
    ok &= save(&screen, out + QStringLiteral("/%1-revealed.png").arg(prefix));
    // Saved and printed: the sheet in its preview, from which the operator prints.
    screen.saveResults();
    screen.printResults();
    if (QWidget *preview = screen.preview()) {
        preview->setGeometry(QGuiApplication::primaryScreen()->geometry());
        ok &= save(preview, out + QStringLiteral("/%1-preview.png").arg(prefix));
        preview->close();
    } else {
        std::fprintf(stderr, "no preview opened\n");
        ok = false;
    }
    return ok;
}

// The column chooser over a sheet as an office keeps it, and the list check
// report of a list with a duplicate, a mistyped ID number and an empty name.
bool shootImportDialogs(const QString &out)
{
    // Valid ID numbers (a birth date and the check character), so the report shows only the planted faults.
    QStringList lines = sampleApplicants(12);
    for (int i = 0; i < lines.size(); ++i) {
        QStringList pieces = lines[i].split(QLatin1Char('='));
        const QString first17 = QStringLiteral("420102%1%2%3")
                                    .arg(1960 + i * 3)
                                    .arg(QDate(2001, 1 + i, 1 + i * 2).toString(QStringLiteral("MMdd")))
                                    .arg(101 + i * 7);
        pieces[1] = first17 + ChineseIdNumber::checkCharacter(first17);
        lines[i] = pieces.join(QLatin1Char('='));
    }
    SheetTable table;
    table.sheetNames = {QStringLiteral("填表说明"), QStringLiteral("申请人名单")};
    table.sheet = 1;
    SheetRow title;
    title.number = 1;
    title.cells.append(SheetCell{QStringLiteral("2026年第一批保障性住房一居室申请人名单")});
    table.rows.append(title);
    SheetRow header;
    header.number = 2;
    for (const char *title : {"序号", "姓名", "身份证号码", "所属社区", "联系电话"})
        header.cells.append(SheetCell{QString::fromUtf8(title)});
    table.rows.append(header);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList pieces = lines[i].split(QLatin1Char('='));
        SheetRow row;
        row.number = i + 3;
        row.cells = {SheetCell{QString::number(i + 1), true}, SheetCell{pieces[0]}, SheetCell{pieces[1]},
                     SheetCell{pieces[2]}, SheetCell{QStringLiteral("1390000%1").arg(1000 + i * 37)}};
        table.rows.append(row);
    }
    bool ok = true;
    {
        SheetColumnDialog dialog(QStringLiteral("D:/申请人/一居室申请人名单.xlsx"), table, SheetColumns::guess(table),
                                 false);
        dialog.show();
        dialog.adjustSize();
        ok &= save(&dialog, out + QStringLiteral("/import-sheet-columns.png"));
    }
    lines[5] = lines[2].section(QLatin1Char('='), 0, 0) + QStringLiteral("华=") + lines[2].section(QLatin1Char('='), 1);
    lines[7] = QStringLiteral("=") + lines[7].section(QLatin1Char('='), 1);
    lines[9] = QStringLiteral("周敏=420102199002301234=东门社区");
    lines[11].replace(lines[11].indexOf(QLatin1Char('=')) + 18, 1, QLatin1Char('X'));
    const QList<ListCheck::OtherList> others = {
        {QStringLiteral("二居室"),
         EncodedLines::fromLines({QStringLiteral("吴磊=") + lines[10].section(QLatin1Char('='), 1)}),
         {17},
         QString()}};
    const ListCheck::Report report = ListCheck::check(lines, {}, others);
    ListCheckDialog dialog(QStringLiteral("一居室"), report);
    dialog.show();
    dialog.adjustSize();
    ok &= save(&dialog, out + QStringLiteral("/import-list-check.png"));
    // The same report as printed for the notary.
    QString error;
    ok &= CheckReport::writePdf(CheckReport::Content{QStringLiteral("一居室"), report, QDateTime::currentDateTime()},
                                out + QStringLiteral("/import-list-check.pdf"), &error);
    return ok;
}

// Adds to the stored list and keeps it whatever the list check finds, as an operator importing a large list.
class StoringDialogs : public SilentDialogs
{
public:
    bool question(QWidget *, const QString &, const QString &, Answer) override { return true; }
    bool confirmListCheck(QWidget *, const QString &, const ListCheck::Report &) override { return true; }
};

// An application folder whose first group already holds a million applicants, for the import screen
// to read back; the operator answers yes to appending, so the screen keeps its buttons.
struct MillionApplicants
{
    MillionApplicants() : folder(dir.path())
    {
        QDir().mkpath(folder.drawDataFolder());
        QString error;
        ok = TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室申购名单.txt"),
                                  sampleApplicants(1000000), &error);
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        globals().MenuChoice = 1;
    }
    // The import screen over the folder, shown with the list read back.
    std::unique_ptr<ApplicantImportScreen> shownScreen()
    {
        auto screen = std::make_unique<ApplicantImportScreen>(AppServices{folder, &dialogs, &random});
        screen->load();
        screen->show();
        settle();
        return screen;
    }

    QTemporaryDir dir;
    const AppFolder folder;
    StoringDialogs dialogs;
    SeededRandomSource random{20240601};
    bool ok = false;
};

// The import screen storing a million applicants: its panel says what is being done, the bar how far
// it got, while the screen keeps repainting. Taken from inside the store, once the bar has moved.
bool shootStoreProgress(const QString &out)
{
    MillionApplicants applicants;
    if (!applicants.ok)
        return false;
    const std::unique_ptr<ApplicantImportScreen> shown = applicants.shownScreen();
    ApplicantImportScreen &screen = *shown;
    bool ok = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool storing = screen.progressPanel()->isVisible() &&
                             screen.progressPanel()->findChild<QLabel *>(QStringLiteral("Label6"))->text() ==
                                 QStringLiteral("正在保存…");
        if (!storing || screen.progressBar()->value() < screen.progressBar()->maximum() / 4)
            return;
        watch.stop();
        const QString path = out + QStringLiteral("/progress-store.png");
        ok = screen.grab().save(path);
        std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    });
    watch.start(10);
    screen.pressButton(2);
    if (!ok)
        std::fprintf(stderr, "the store ended before its panel could be taken\n");
    return ok;
}

// The import screen showing a million applicants half-way down, one row chosen: the list reads
// and draws only the rows in sight.
bool shootLongList(const QString &out)
{
    MillionApplicants applicants;
    if (!applicants.ok)
        return false;
    const std::unique_ptr<ApplicantImportScreen> screen = applicants.shownScreen();
    LongListView *list = screen->applicantList();
    list->verticalScrollBar()->setValue(500000);
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentRow(500003);
    settle();
    return save(screen.get(), out + QStringLiteral("/import-long-list.png"));
}

// A small picture for the repository: the screen's few flat colours fit a palette.
bool saveSmall(QWidget *widget, const QString &path)
{
    settle();
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const bool ok = image.save(path, "PNG", 0);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The hard cases of a projector: the screen at the given size with 7-digit
// counts, first with 1000000 to draw (ready), then a batch of 18 revealed.
bool shootProjectorCase(DrawScreen &screen, QSize size, const QString &out, const QString &name)
{
    bool ok = true;
    screen.setGeometry(QRect(QPoint(0, 0), size));
    screen.show();
    settle(400);
    screen.declareCommitmentShown();
    screen.typeNotaryNumbers(QStringLiteral("3 5 1 6 2 4"));
    screen.openParameters();
    screen.findChild<QLineEdit *>(QStringLiteral("Text4_2"))->setText(QStringLiteral("1000000"));
    screen.applyParameters();
    ok &=
        saveSmall(&screen, out + QStringLiteral("/%1-7digit-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    screen.openParameters();
    screen.findChild<QLineEdit *>(QStringLiteral("Text4_2"))->setText(QStringLiteral("18"));
    screen.applyParameters();
    screen.startDraw();
    screen.revealDraw();
    ok &= saveSmall(&screen,
                    out + QStringLiteral("/%1-long-title-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    return ok;
}

bool shootProjectorCases(const QString &out, Dialogs &dialogs, RandomSource &random)
{
    QTemporaryDir dir;
    const AppFolder folder(dir.path());
    QDir().mkpath(folder.drawDataFolder());
    QDir().mkpath(folder.winnersFolder());
    QString error;
    if (!TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室申购名单.txt"),
                              withLongCommunities(sampleApplicants(1234567)), &error) ||
        !TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室房源编号.txt"), sampleHouses(1000000),
                              &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const AppServices services{folder, &dialogs, &random};
    bool ok = true;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        {
            // The alternate draw: the title gains 候补.
            globals().MenuChoice = 2;
            DrawScreen screen(services);
            ok &= screen.load();
            ok &= shootProjectorCase(screen, size, out, QStringLiteral("draw"));
        }
        {
            globals().MenuChoice = 1;
            HouseDrawScreen screen(services);
            ok &= screen.load();
            ok &= shootProjectorCase(screen, size, out, QStringLiteral("housedraw"));
        }
    }
    return ok;
}

// A batch revealed, the program killed, the screen opened again: the batch comes back to be saved.
bool shootRestored(const QString &out, Dialogs &dialogs, RandomSource &random)
{
    QTemporaryDir dir;
    const AppFolder folder(dir.path());
    QDir().mkpath(folder.drawDataFolder());
    QDir().mkpath(folder.winnersFolder());
    QString error;
    if (!TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室申购名单.txt"), sampleApplicants(480),
                              &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const AppServices services{folder, &dialogs, &random};
    globals().MenuChoice = 1;
    bool ok = true;
    {
        DrawScreen killed(services);
        ok &= killed.load();
        killed.declareCommitmentShown();
        killed.typeNotaryNumbers(QStringLiteral("3 5 1 6 2 4"));
        killed.startDraw();
        killed.rollTick();
        killed.revealDraw();
    } // gone without its close handling, as when the program is killed
    DrawScreen screen(services);
    ok &= screen.load();
    screen.setGeometry(QGuiApplication::primaryScreen()->geometry());
    screen.showFullScreen();
    settle(400);
    ok &= save(&screen, out + QStringLiteral("/draw-restored.png"));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); // as the program does
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);
    QTemporaryDir dir;
    const AppFolder folder(dir.path());
    QDir().mkpath(folder.drawDataFolder());
    QDir().mkpath(folder.winnersFolder());
    QString error;
    if (!TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室申购名单.txt"), sampleApplicants(480),
                              &error) ||
        !TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室房源编号.txt"), sampleHouses(300),
                              &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    Globals &g = globals();
    g.DrawTitle = QStringLiteral("Velmora经济适用住房");
    g.GroupName1 = QStringLiteral("一居室");
    g.GroupName2 = QStringLiteral("二居室");
    g.GroupName3 = QStringLiteral("三居室");
    g.MenuChoice = 1;

    SilentDialogs dialogs;
    SeededRandomSource random(20240601);
    const AppServices services{folder, &dialogs, &random};
    bool ok = true;
    {
        DrawScreen screen(services);
        ok &= screen.load();
        ok &= shoot(screen, out, QStringLiteral("draw"));
    }
    {
        HouseDrawScreen screen(services);
        ok &= screen.load();
        ok &= shoot(screen, out, QStringLiteral("housedraw"));
    }
    ok &= shootImportDialogs(out);
    ok &= shootStoreProgress(out);
    ok &= shootLongList(out);
    ok &= shootProjectorCases(out, dialogs, random);
    ok &= shootRestored(out, dialogs, random);
    return ok ? 0 : 1;
}
