#pragma once

#include <QObject>

class Frmqd;

// The commands of the main window's pop-up menu.
class MenuCommands : public QObject
{
    Q_OBJECT
public:
    explicit MenuCommands(Frmqd *mainWindow);

public slots:
    void openSettings();   // CSSZ
    void clearDatabase();  // QKSJK
    void importGroup(int group);                // SJSYHSJ, EJSYHSJ, YJSYHSJ
    void drawGroup(int group, bool alternate);  // SJSYH.. and SJSHBYH..
    void backupDatabase(); // DCSJK
    void exitSystem();     // TC

private:
    Frmqd *m_main;
};
