#include "MenuCommands.h"

#include "Dialogs.h"
#include "DrawDataFiles.h"
#include "Frmqd.h"
#include "Frmyh.h"
#include "Frmyhfy.h"
#include "Globals.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

MenuCommands::MenuCommands(Frmqd *mainWindow) : QObject(mainWindow), m_main(mainWindow) {}

void MenuCommands::openSettings() {}

void MenuCommands::clearDatabase() {}

void MenuCommands::importGroup(int group)
{
    globals().MenuChoice = group;
}

namespace {
// The draw screen that is open, if any: a further draw command only brings it to the front.
QPointer<Frmyh> &openDrawScreen()
{
    static QPointer<Frmyh> screen;
    return screen;
}
} // namespace

void MenuCommands::drawGroup(int group, bool alternate)
{
    Globals &g = globals();
    g.MenuChoice = (group - 1) * 2 + (alternate ? 2 : 1);
    const QString name = g.groupName(group);
    const DrawDataFiles files(m_main->services().folder);
    const bool houseForm = g.DrawForm != 0;
    // The house draw opens with either of its two lists; an alternate draw needs the applicants.
    const bool hasData = DrawDataFiles::exists(files.applicantListPath(name)) ||
                         (houseForm && !alternate && DrawDataFiles::exists(files.houseListPath(name)));
    if (!hasData) {
        m_main->services().dialogs->inform(m_main, QStringLiteral("数据库中") + name +
                                                       (alternate ? QStringLiteral("候补组") : QStringLiteral("组")) +
                                                       QStringLiteral("摇号数据，请导入该组数据！"));
        return;
    }
    QPointer<Frmyh> &screen = openDrawScreen();
    if (screen) {
        screen->raise();
        screen->activateWindow();
        return;
    }
    Frmyh *opened = houseForm ? new Frmyhfy(m_main->services(), m_main) : new Frmyh(m_main->services(), m_main);
    opened->setAttribute(Qt::WA_DeleteOnClose);
    Frmqd *main = m_main;
    if (!opened->load([main] { main->StopPictureShow(); })) {
        delete opened;
        return;
    }
    screen = opened;
    // The whole screen the main window is on, even where no window manager
    // honours the full-screen request.
    opened->setGeometry(m_main->screen()->geometry());
    opened->showFullScreen();
    opened->activateWindow();
}

void MenuCommands::backupDatabase() {}

void MenuCommands::exitSystem()
{
    // Ends the program at once: no window is asked to close first.
    QApplication::exit(0);
}
