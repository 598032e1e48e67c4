#pragma once

#include <QString>

// The process-wide settings and task state that every screen reads. Only the
// writers named in the settings code assign them: the start-up read and the
// settings dialog (the seven settings), the menu commands (MenuChoice) and the
// draw screens' load (CurrentGroupName).
struct Globals
{
    QString ScrollText;
    QString DrawTitle;
    QString CurrentGroupName;
    QString GroupName1;
    QString GroupName2;
    QString GroupName3;
    int DrawForm = 0;   // 0 applicants only, anything else applicants and houses
    int GroupType = 0;  // 0, 1 or 2: one, two or three groups
    int MenuChoice = 0; // which menu command opened the current screen
    // 投影显示身份证号: the draw screens show ID numbers in full (完整) or masked (遮蔽, the default).
    bool ProjectorFullIds = false;

    // GroupName1..3 for group 1..3; empty for any other number.
    QString groupName(int group) const;

    static QString drawTitlePrefix();
};

Globals &globals();
