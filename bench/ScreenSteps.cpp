// The real screens, offscreen, each run in a fresh process: how long the menu
// command takes until the draw screen is shown with its lists, and how long
// the event loop stands still during an import, a save, and the export, backup
// and clearing that follow (a zero-interval timer notes the longest gap between
// two of its turns).

#include "BenchCommands.h"

#include "AppFolder.h"
#include "AppServices.h"
#include "Dialogs.h"
#include "DrawScreen.h"
#include "ListCheckDialog.h"
#include "MainWindow.h"
#include "RandomSource.h"
#include "Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kBatch = 10000;

// Answers every question with Yes and every file dialog with the next path; messages go to stderr.
class AnsweringDialogs : public Dialogs
{
public:
    void message(QWidget *, const QString &, const QString &text, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        if (onMessage)
            onMessage(text);
    }
    bool question(QWidget *, const QString &, const QString &, Answer) override { return true; }
    QString openFileName(QWidget *) override { return files.isEmpty() ? QString() : files.takeFirst(); }
    QString saveFileName(QWidget *) override { return saveAs; }
    bool printerSetup(QWidget *, QPrinter *) override { return false; }
    bool chooseSheetColumns(QWidget *, const QString &, const SheetTable &, bool, SheetColumns *) override
    {
        return false;
    }
    // The list check's report is the real dialog, answered by whoever waits for it (see whenOpen).
    bool confirmListCheck(QWidget *parent, const QString &group, const ListCheck::Report &report) override
    {
        if (onListCheck)
            onListCheck(report.findings.size());
        return m_real.confirmListCheck(parent, group, report);
    }
    int chooseItem(QWidget *, const QString &, const QStringList &, int current) override { return current; }
    QStringList files;
    QString saveAs;
    std::function<void(const QString &)> onMessage;
    std::function<void(qsizetype findings)> onListCheck;

private:
    WidgetDialogs m_real;
};

struct Screens
{
    explicit Screens(const QString &work)
        : folder(QDir(work).filePath(QStringLiteral("screens"))), services{folder, &dialogs, &random}
    {}
    bool open()
    {
        window = Startup::openMainWindow(services);
        if (!window)
            return false;
        window->show();
        QApplication::processEvents();
        return true;
    }
    DrawScreen *drawScreen() const
    {
        for (DrawScreen *screen : window->findChildren<DrawScreen *>()) {
            if (screen->isVisible())
                return screen;
        }
        return nullptr;
    }

    AppFolder folder;
    AnsweringDialogs dialogs;
    SystemRandomSource random;
    AppServices services;
    std::unique_ptr<MainWindow> window;
};

// The process's peak resident size since the last reset, in MiB (VmHWM), and the reset.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
    }
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from the present size
}

// The longest gap between two turns of a zero-interval timer, for each step,
// and the peak memory of each. Beginning a step closes the gap under way, so
// each gap is cut at the step boundaries and every part of it is put on the
// step it belongs to.
class GapCounter
{
public:
    GapCounter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_last = nowNs();
        m_timer.start();
    }
    void begin(const std::string &step)
    {
        note();
        notePeak();
        m_step = step;
    }
    void print()
    {
        notePeak();
        for (const auto &[step, longest] : m_longest) {
            if (!step.empty())
                std::printf("gap %s=%.1f\n", step.c_str(), longest);
        }
        double whole = 0;
        for (const auto &[step, peak] : m_peak) {
            whole = std::max(whole, peak);
            if (!step.empty())
                std::printf("peak %s=%.1f\n", step.c_str(), peak);
        }
        // The reset of each step's peak resets the one wait4 reports too: this is the process's.
        std::printf("peak_mib=%.1f\n", whole);
    }

private:
    void note()
    {
        double &longest = m_longest[m_step];
        longest = std::max(longest, elapsedMs(m_last));
        m_last = nowNs();
    }

    void notePeak()
    {
        double &peak = m_peak[m_step];
        peak = std::max(peak, peakMiB());
        resetPeak();
    }

    QTimer m_timer;
    qint64 m_last = 0;
    std::map<std::string, double> m_peak;
    std::string m_step; // none before the first step
    std::map<std::string, double> m_longest;
};

// Runs act once the modal window named name is open (polled, so the poll adds no gap).
void whenOpen(const QString &name, std::function<void(QWidget *)> act, int triesLeft = 60000)
{
    QTimer::singleShot(1, qApp, [name, act = std::move(act), triesLeft]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible())
            act(modal);
        else if (triesLeft > 0)
            whenOpen(name, std::move(act), triesLeft - 1);
        else
            act(nullptr);
    });
}

void click(QWidget *window, const char *button)
{
    auto *pushButton = window ? window->findChild<QPushButton *>(QString::fromLatin1(button)) : nullptr;
    if (!pushButton) {
        std::fprintf(stderr, "no %s\n", button);
        QCoreApplication::exit(1);
        return;
    }
    pushButton->click();
}

// After the draw, the main window's commands over the saved data: export the winners, back up the
// data folder (both lists, the winners file, the records and the kept list copies), clear it all.
void exportBackUpAndClear(Screens &screens, GapCounter &gaps, const QString &work)
{
    screens.dialogs.saveAs = QDir(work).filePath(QStringLiteral("winners.xlsx"));
    gaps.begin("menu: export the winners");
    screens.window->menuItem(QStringLiteral("DCZQJG"))->trigger();
    QTimer::singleShot(0, qApp, [&screens, &gaps, work] {
        whenOpen(QStringLiteral("frmbfsjk"), [&gaps, work](QWidget *dialog) {
            auto *path = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("Text1")) : nullptr;
            if (path)
                path->setText(QDir(work).filePath(QStringLiteral("backup")));
            gaps.begin("menu: back up the data folder");
            click(dialog, "Command2");
        });
        screens.window->menuItem(QStringLiteral("DCSJK"))->trigger();
        QTimer::singleShot(0, qApp, [&screens, &gaps] {
            gaps.begin("menu: clear the database");
            screens.window->menuItem(QStringLiteral("QKSJK"))->trigger();
            QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
        });
    });
}

// The house draw on the lists just imported: open, a batch of 10,000 set in the parameters panel,
// rolled and revealed, saved, the next batch prepared, the screen left; then the main window's commands.
void openDrawAndSave(Screens &screens, GapCounter &gaps, const QString &work)
{
    gaps.begin("draw: open the screen");
    screens.window->menuItem(QStringLiteral("SJSYH"))->trigger();
    DrawScreen *screen = screens.drawScreen();
    if (!screen) {
        std::fprintf(stderr, "the draw screen did not open\n");
        QCoreApplication::exit(1);
        return;
    }
    QTimer::singleShot(0, screen, [&screens, &gaps, screen, work] {
        // The hall's order first: the commitment shown, the notary's numbers entered.
        gaps.begin("draw: commitment shown, notary's numbers entered");
        screen->declareCommitmentShown();
        screen->typeNotaryNumbers(QStringLiteral("3 5 1 6 2 4"));
        gaps.begin("draw: set a batch of 10,000");
        screen->openParameters();
        auto *size = screen->findChild<QLineEdit *>(QStringLiteral("Text4_2"));
        if (!size) {
            std::fprintf(stderr, "no batch size field\n");
            QCoreApplication::exit(1);
            return;
        }
        size->setText(QString::number(kBatch));
        screen->applyParameters();
        gaps.begin("draw: start the batch");
        screen->startDraw();
        QTimer::singleShot(200, screen, [&screens, &gaps, screen, work] {
            gaps.begin("draw: reveal the batch");
            screen->revealDraw();
            QTimer::singleShot(0, screen, [&screens, &gaps, screen, work] {
                gaps.begin("draw: save the batch");
                screen->saveResults();
                QTimer::singleShot(0, screen, [&screens, &gaps, screen, work] {
                    gaps.begin("draw: prepare the next batch");
                    screen->nextBatch();
                    QTimer::singleShot(0, screen, [&screens, &gaps, screen, work] {
                        gaps.begin("draw: close the screen");
                        screen->exitDraw();
                        QTimer::singleShot(100, qApp,
                                           [&screens, &gaps, work] { exportBackUpAndClear(screens, gaps, work); });
                    });
                });
            });
        });
    });
}

} // namespace

int BenchCommands::drawScreenOpen(const QString &work)
{
    Screens screens(work);
    if (!screens.open())
        return 1;
    printFigure("started_cpu_ms", processCpuMs());
    qint64 start = nowNs();
    screens.window->menuItem(QStringLiteral("SJSYH"))->trigger();
    QPointer<DrawScreen> screen = screens.drawScreen();
    if (!screen)
        return 1;
    QApplication::processEvents(); // painted
    printFigure("open_ms", elapsedMs(start));
    printFigure("opened_cpu_ms", processCpuMs());
    start = nowNs();
    screen->exitDraw();
    // Deleted on close, as the event loop would delete it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    if (screen) {
        std::fprintf(stderr, "the draw screen did not close\n");
        return 1;
    }
    printFigure("close_ms", elapsedMs(start));
    return 0;
}

int BenchCommands::importThenDraw(const QString &work, bool sameHousesTwice)
{
    Screens screens(work);
    if (!screens.open())
        return 1;
    // The group holds a stored list already: the screen reads it back and the source is appended.
    // With sameHousesTwice the house list the group holds is imported again (a finding for every
    // house); otherwise the houses are new ones.
    screens.dialogs.files = {QDir(work).filePath(QStringLiteral("source.txt")),
                             sameHousesTwice ? QDir(work).filePath(QStringLiteral("screens/数据库/摇号数据/一居室房源编号.txt"))
                                             : QDir(work).filePath(QStringLiteral("houses.txt"))};
    GapCounter gaps;
    // After OK on the success message the screen closes and frees its lists.
    screens.dialogs.onMessage = [&gaps](const QString &text) {
        if (text == QStringLiteral("数据导入成功！"))
            gaps.begin("import: close the screen after the success message");
    };
    // The report is answered once it is open and filled: 仍然保存 for a list with a few findings,
    // 返回修改 for the list imported twice, after which the operator leaves the screen.
    screens.dialogs.onListCheck = [&](qsizetype findings) {
        printFigure("findings", double(findings));
        gaps.begin("import: list check report opens");
        // Asked again until the rows are in: kept beyond this call, which returns before the dialog opens.
        auto answer = std::make_shared<std::function<void(QWidget *)>>();
        *answer = [&, answer](QWidget *modal) {
            auto *dialog = qobject_cast<ListCheckDialog *>(modal);
            if (dialog && !dialog->loaded()) {
                whenOpen(QStringLiteral("ListCheckDialog"), *answer);
                return;
            }
            if (sameHousesTwice) {
                gaps.begin("import: 返回修改 on the report");
                click(dialog, "backButton");
                QTimer::singleShot(0, qApp, [&] {
                    gaps.begin("import: leave the screen");
                    if (QWidget *screen = QApplication::activeModalWidget())
                        screen->close();
                    QTimer::singleShot(100, qApp, [] { QCoreApplication::exit(0); });
                });
                return;
            }
            gaps.begin("import: store with its record, after 仍然保存");
            click(dialog, "saveAnywayButton");
        };
        whenOpen(QStringLiteral("ListCheckDialog"), *answer);
    };
    // The operator's steps, each once the window it needs is open: 导入数据; 浏 览 and 确 定 for the
    // applicants, then for the houses; 打乱顺序; 输入数据库 (the list check, its report, the store;
    // the screen closes after 数据导入成功！); then the draw and a saved batch.
    const QString screenName = QStringLiteral("Frmyhmd");
    whenOpen(screenName, [&](QWidget *importScreen) {
        whenOpen(QStringLiteral("Frmsjdr"), [&](QWidget *picker) {
            whenOpen(screenName, [&](QWidget *back) {
                gaps.begin("import: shuffle");
                click(back, "Command1_1");
                QTimer::singleShot(0, qApp, [&, back] {
                    gaps.begin("import: list check");
                    click(back, "Command1_2");
                });
            });
            click(picker, "Command1_0");
            gaps.begin("import: read the applicants");
            click(picker, "Command1_1");
            QTimer::singleShot(0, qApp, [&, picker] {
                click(picker, "Command1_2");
                gaps.begin("import: read the houses");
                click(picker, "Command1_3");
            });
        });
        click(importScreen, "Command1_0");
    });
    QTimer::singleShot(0, qApp, [&] {
        gaps.begin("import: open the screen, reading back the stored lists");
        screens.window->menuItem(QStringLiteral("SJSYHSJ"))->trigger();
        if (!sameHousesTwice)
            QTimer::singleShot(0, qApp, [&] { openDrawAndSave(screens, gaps, work); });
    });
    const int result = QApplication::exec();
    gaps.print();
    return result;
}
