#include "MenuCommands.h"

#include "DatabaseClearing.h"
#include "Dialogs.h"
#include "DrawDataFiles.h"
#include "Frmcsz.h"
#include "Frmmd.h"
#include "Frmqd.h"
#include "Frmyh.h"
#include "Frmyhfy.h"
#include "Frmyhmd.h"
#include "Globals.h"
#include "frmbfsjk.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <memory>

MenuCommands::MenuCommands(Frmqd *mainWindow) : QObject(mainWindow), m_main(mainWindow) {}

void MenuCommands::openSettings()
{
    Frmcsz dialog(m_main->services(), m_main, m_main);
    // A settings file that cannot be read was reported by the load step: nothing opens.
    if (dialog.load())
        dialog.exec();
}

void MenuCommands::clearDatabase()
{
    DatabaseClearing::run(*m_main);
}

void MenuCommands::importGroup(int group)
{
    globals().MenuChoice = group;
    std::unique_ptr<ImportScreen> screen;
    if (globals().DrawForm != 0)
        screen = std::make_unique<Frmyhmd>(m_main->services(), m_main);
    else
        screen = std::make_unique<Frmmd>(m_main->services(), m_main);
    screen->load();
    screen->exec();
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

void MenuCommands::backupDatabase()
{
    frmbfsjk dialog(m_main->services(), m_main);
    dialog.load();
    dialog.exec();
}

void MenuCommands::exitSystem()
{
    // Ends the program at once: no window is asked to close first.
    QApplication::exit(0);
}
