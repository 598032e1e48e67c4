#pragma once

#include "AppServices.h"
#include "SettingsFile.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The settings dialog: the settings of Parameter.ini. Its confirmation
// applies them at once to the globals and the main window's menu and rewrites
// the file; closing it by the frame changes nothing.
// System name: Frmcsz (its objectName).
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(const AppServices &services, QWidget *parent = nullptr);

    // The load step: fills the fields from Parameter.ini. False after telling
    // the operator why the file cannot be read; the dialog must then not open.
    bool load();

    // The group-type rule, run when Option3(index) becomes selected.
    void chooseGroupType(int index);
    // "确 定": validate, apply, write, close.
    void confirm();

    // The fields as the operator left them.
    SettingsFile::Fields fields() const;

signals:
    // The confirmation's steps that the menu follows at once: the group type
    // (visibility of the menu items), then the new group names (captions).
    void groupTypeApplied(int groupTypeIndex);
    void groupNamesApplied();

private:
    QLabel *m_heading = nullptr;            // Label1(0)
    QLabel *m_drawNameHint = nullptr;       // Label1(1)
    QGroupBox *m_sections[5] = {};          // Frame1(0) to Frame1(4): scroll text, draw form, groups, draw name,
                                            // ID numbers on the draw screens
    QLineEdit *m_scrollText = nullptr;      // Text1
    QRadioButton *m_drawForms[2] = {};      // Option1(0), Option1(1)
    QRadioButton *m_groupTypes[3] = {};     // Option3(0) to Option3(2)
    QRadioButton *m_projectorIds[2] = {};   // Option2(0) 遮蔽, Option2(1) 完整
    QLabel *m_groupNameCaptions[3] = {};    // Label2(0) to Label2(2)
    QLineEdit *m_groupName1 = nullptr;      // Text2
    QLineEdit *m_groupName2 = nullptr;      // Text3
    QLineEdit *m_groupName3 = nullptr;      // Text4
    QLineEdit *m_drawName = nullptr;        // Text5
    QPushButton *m_confirmButton = nullptr; // Command1

    AppServices m_services;
};
