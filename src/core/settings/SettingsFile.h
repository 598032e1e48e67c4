#pragma once

#include "Globals.h"

#include <QString>

#include <optional>

// Parameter.ini: seven lines "key=value", read strictly by position, and an eighth that
// readers of seven lines never look at: 投影显示身份证号=遮蔽 or 完整 (missing: 遮蔽).
class SettingsFile
{
public:
    // What the file says, before it is put into the globals or the dialog.
    struct Values
    {
        std::optional<QString> scrollText; // absent when line 1 is blank
        int drawForm = 0;                  // the value as the program converts it (0.6 becomes 1)
        int groupType = 0;
        // The button the settings dialog selects: the value when it equals a whole
        // number exactly (0.6 selects none, 1.0 selects button 1).
        std::optional<int> drawFormButton;
        std::optional<int> groupTypeButton;
        QString groupName1;
        QString groupName2;
        QString groupName3;
        QString drawName;              // without the prefix
        bool projectorFullIds = false; // line 8 is 完整
    };

    // The fields of the settings dialog, as the operator left them.
    struct Fields
    {
        QString scrollText;
        std::optional<int> drawFormIndex; // absent when no draw-form button is selected
        int groupTypeIndex = 0;
        QString groupName1;
        QString groupName2;
        QString groupName3;
        QString drawName;
        bool projectorFullIds = false;
    };

    struct ReadResult
    {
        Values values;
        QString error; // names the file, the line and what is wrong; empty on success
        bool ok() const { return error.isEmpty(); }
    };

    static ReadResult read(const QString &path);
    // The start-up read: fills ScrollText, DrawForm, GroupType, the group names and DrawTitle.
    [[nodiscard]] static bool readStartup(const QString &path, Globals &globals, QString *error);

    static QString text(const Fields &fields);
    // The value of line 8: "完整" for full ID numbers on the draw screens, "遮蔽" for masked ones.
    static QString projectorIdsValue(bool fullIds);
    [[nodiscard]] static bool write(const QString &path, const Fields &fields, QString *error);

    // A value of line 2 or 3 as the system converts it to a 16-bit integer.
    static std::optional<int> toInteger(const QString &value);
    // The value when it equals a whole number exactly.
    static std::optional<int> exactInteger(const QString &value);
};
