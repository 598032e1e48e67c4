#pragma once

#include "AppServices.h"

#include <QObject>

#include <memory>

class QWidget;
class SettingsDialog;

// The commands of the main window's pop-up menu.
class MenuCommands : public QObject
{
    Q_OBJECT
public:
    // window is the one the menu belongs to: the parent of every screen the
    // commands open, and the owner of the commands.
    MenuCommands(const AppServices &services, QWidget *window);

    ~MenuCommands() override;

    // The settings dialog over the window, its confirmation wired to the menu.
    std::unique_ptr<SettingsDialog> settingsDialog();

    static QString exportMaskQuestion();
    static QString exportGroupQuestion();
    static QString allGroupsChoice(); // the first choice of the export, and the one it starts at

public slots:
    void openSettings(); // CSSZ
    // QKSJK, after the operator confirmed; false when declined, or after telling
    // the operator what could not be cleared.
    bool clearDatabase();
    void importGroup(int group);               // SJSYHSJ, EJSYHSJ, YJSYHSJ
    void drawGroup(int group, bool alternate); // SJSYH.. and SJSHBYH..
    void backupDatabase();                     // DCSJK
    void exportResults();                      // DCZQJG
    void exportPublicPage();                   // DCGSWY: the public results page (公示网页)
    void exitSystem();                         // TC

signals:
    // A command takes the screen: the picture show ends for good.
    void pictureShowEndRequested();
    // The settings dialog applied a new group type / new group names.
    void groupTypeApplied(int groupTypeIndex);
    void groupNamesApplied();

private:
    // Before groupName's lists (every group's, when empty) change by action: a draw a crash left
    // with an unsaved batch is opened or its batch given up. False when the change must not go on.
    bool settleUnfinishedDraws(const QString &groupName, const QString &action);
    // The export of the winners; pageOnly: the public page whatever the file's suffix.
    void exportWinners(bool pageOnly);

    AppServices m_services;
    QWidget *m_window;
};
