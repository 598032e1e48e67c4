#include "MenuCommands.h"

#include "DatabaseClearing.h"
#include "Frmcsz.h"
#include "Frmmd.h"
#include "Frmqd.h"
#include "Frmyhmd.h"
#include "Globals.h"
#include "frmbfsjk.h"

#include <QApplication>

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

void MenuCommands::drawGroup(int group, bool alternate)
{
    globals().MenuChoice = (group - 1) * 2 + (alternate ? 2 : 1);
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
