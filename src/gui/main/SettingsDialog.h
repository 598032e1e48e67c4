#pragma once

#include "AppServices.h"
#include "SettingsFile.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The settings dialog: the seven settings of Parameter.ini. Its confirmation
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
    void Option3Click(int index);
    // "确 定": validate, apply, write, close.
    void Command1Click();

    // The fields as the operator left them.
    SettingsFile::Fields fields() const;

signals:
    // The confirmation's steps that the menu follows at once: the group type
    // (visibility of the menu items), then the new group names (captions).
    void groupTypeApplied(int groupTypeIndex);
    void groupNamesApplied();

private:
    QLabel *m_Label1[2] = {};
    QGroupBox *m_Frame1[4] = {};
    QLineEdit *m_Text1 = nullptr;
    QRadioButton *m_Option1[2] = {};
    QRadioButton *m_Option3[3] = {};
    QLabel *m_Label2[3] = {};
    QLineEdit *m_Text2 = nullptr;
    QLineEdit *m_Text3 = nullptr;
    QLineEdit *m_Text4 = nullptr;
    QLineEdit *m_Text5 = nullptr;
    QPushButton *m_Command1 = nullptr;

    AppServices m_services;
};
