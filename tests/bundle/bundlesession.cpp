// A day's work through the real screens, run from inside an unpacked bundle or an
// installed package with only their libraries, plugins and fonts: start the main
// window, import a group's applicants from a source list through the menu, the import
// screen and its picker, open the group's draw, draw and reveal a batch with the keys,
// save it, and print its sheet to a PDF file from the preview.
//
//   bundlesession <application folder> <source list> <sheet.pdf>
//
// Every dialog the screens show is answered as an operator would (Yes, the source
// list, 仍然保存) and written to standard output. Exit code 0 when the batch was saved
// and the sheet printed.
#include "Dialogs.h"
#include "DrawScreen.h"
#include "Globals.h"
#include "MainWindow.h"
#include "RandomSource.h"
#include "Startup.h"
#include "Twips.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

void say(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

class OperatorDialogs : public Dialogs
{
public:
    explicit OperatorDialogs(QString source) : m_source(std::move(source)) {}

    void message(QWidget *, const QString &, const QString &text, Icon) override
    {
        say(QStringLiteral("message: ") + text);
    }
    bool question(QWidget *, const QString &, const QString &text, Answer) override
    {
        say(QStringLiteral("question (yes): ") + text);
        return true;
    }
    QString openFileName(QWidget *) override { return m_source; }
    QString saveFileName(QWidget *) override { return QString(); }
    bool printerSetup(QWidget *, QPrinter *printer) override
    {
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        return true;
    }
    bool chooseSheetColumns(QWidget *, const QString &, const SheetTable &, bool, SheetColumns *) override
    {
        return true;
    }
    bool confirmListCheck(QWidget *, const QString &, const ListCheck::Report &) override
    {
        say(QStringLiteral("list check: 仍然保存"));
        return true;
    }
    int chooseItem(QWidget *, const QString &, const QStringList &, int current) override { return current; }

private:
    QString m_source;
};

// Runs act on the next modal window whose objectName is name, from inside its event loop.
void whenModal(const QString &name, std::function<void(QWidget *)> act, int triesLeft = 3000)
{
    QTimer::singleShot(10, qApp, [name, act = std::move(act), triesLeft]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->objectName() == name) {
            act(modal);
            return;
        }
        if (triesLeft <= 0) {
            say(QStringLiteral("no window ") + name);
            act(nullptr);
            return;
        }
        whenModal(name, std::move(act), triesLeft - 1);
    });
}

bool click(QWidget *window, const QString &button)
{
    auto *found = window ? window->findChild<QPushButton *>(button) : nullptr;
    if (!found || !found->isEnabled()) {
        say(QStringLiteral("no button ") + button);
        return false;
    }
    found->click();
    return true;
}

void press(QWidget *widget, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        say(QStringLiteral("usage: bundlesession <application folder> <source list> <sheet.pdf>"));
        return 2;
    }
    // As the program does: a Chinese program for a Chinese audience.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setFont(Twips::font(Twips::sansFamily(), 10.5));
    const QString pdf = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    OperatorDialogs dialogs(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
    SystemRandomSource random;
    const AppServices services{AppFolder(QString::fromLocal8Bit(argv[1])), &dialogs, &random};
    const std::unique_ptr<MainWindow> window =
        Startup::openMainWindow(services, [](MainWindow &shown) { shown.show(); });
    if (!window)
        return 1;

    // 导入一居室摇号数据: the import screen, its picker (read the source, confirm), 输入数据库.
    bool stored = false;
    whenModal(QStringLiteral("Frmmd"), [&](QWidget *screen) {
        if (!screen)
            return;
        whenModal(QStringLiteral("frmsjl"), [&](QWidget *picker) {
            if (picker && click(picker, QStringLiteral("Command1_0")))
                click(picker, QStringLiteral("Command1_1"));
        });
        if (click(screen, QStringLiteral("Command1_0")))
            stored = click(screen, QStringLiteral("Command1_2"));
        if (screen->isVisible()) {
            stored = false;
            screen->close();
        }
    });
    window->menuItem(QStringLiteral("SJSYHSJ"))->trigger();
    if (!stored) {
        say(QStringLiteral("the list was not stored"));
        return 1;
    }

    // 一居室摇号: Caps Lock starts a batch, the space bar reveals it, 保存结果, 打 印.
    window->menuItem(QStringLiteral("SJSYH"))->trigger();
    DrawScreen *screen = window->findChild<DrawScreen *>();
    if (!screen || !screen->isVisible()) {
        say(QStringLiteral("no draw screen"));
        return 1;
    }
    // The hall's order: the commitment shown, then the notary's numbers typed and confirmed.
    auto *numbers = screen->findChild<QLineEdit *>(QStringLiteral("NotaryNumbers"));
    if (!click(screen, QStringLiteral("CommitmentShown")) || !numbers) {
        say(QStringLiteral("no opening panel"));
        return 1;
    }
    numbers->setText(QStringLiteral("7 3 9 1 4 6"));
    if (!click(screen, QStringLiteral("NotaryNumbersConfirm")) || !screen->recordedDraw().notaryNumbersFixed()) {
        say(QStringLiteral("the notary's numbers were not fixed"));
        return 1;
    }
    QWidget *keys = screen->findChild<QWidget *>(QStringLiteral("Text2"));
    press(keys, Qt::Key_CapsLock);
    press(keys, Qt::Key_Space);
    if (!click(screen, QStringLiteral("Command3_0")) || screen->session().hasUnsavedBatch()) {
        say(QStringLiteral("the batch was not saved"));
        return 1;
    }
    say(QStringLiteral("saved batch %1").arg(screen->session().batchNumber()));

    QPrinter *printer = screen->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    if (!click(screen, QStringLiteral("Command3_1")) || !screen->preview()) {
        say(QStringLiteral("no sheet preview"));
        return 1;
    }
    auto *preview = screen->preview()->findChild<QPrintPreviewWidget *>();
    if (!preview)
        return 1;
    preview->print();
    screen->preview()->close();
    if (!QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0) {
        say(QStringLiteral("no sheet printed"));
        return 1;
    }
    say(QStringLiteral("printed ") + pdf);
    screen->exitDraw();
    return 0;
}
