#include "MenuCommands.h"

#include "Frmmd.h"
#include "Frmqd.h"
#include "Frmyhmd.h"
#include "Globals.h"

#include <QApplication>

MenuCommands::MenuCommands(Frmqd *mainWindow) : QObject(mainWindow), m_main(mainWindow) {}

void MenuCommands::openSettings() {}

void MenuCommands::clearDatabase() {}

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

void MenuCommands::backupDatabase() {}

void MenuCommands::exitSystem()
{
    // Ends the program at once: no window is asked to close first.
    QApplication::exit(0);
}
