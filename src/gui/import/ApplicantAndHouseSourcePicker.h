#pragma once

#include <QDialog>

class Dialogs;
class ImportLists;
class QLabel;
class QLineEdit;
class QPushButton;
class SourcePreview;

// The picker of the applicants-and-houses import screen. It leads the operator
// through the files in a fixed order: one or more applicant files, then one
// house file, which ends the picker.
// System name: Frmsjdr (its objectName).
class ApplicantAndHouseSourcePicker : public QDialog
{
    Q_OBJECT
public:
    ApplicantAndHouseSourcePicker(ImportLists &lists, Dialogs &dialogs, QWidget *parent = nullptr);

    // 0 applicant "浏 览", 1 applicant "确 定", 2 house "浏 览", 3 house "确 定".
    void Command1Click(int index);

    QLabel *label1(int index) const { return m_label1[index]; }
    QLineEdit *text1(int index) const { return m_text1[index]; }
    QPushButton *command1(int index) const { return m_command1[index]; }
    SourcePreview *preview() const { return m_preview; }

signals:
    void applicantsAppended();
    void housesAppended();

private:
    void browse(int box);

    ImportLists &m_lists;
    Dialogs &m_dialogs;
    QLabel *m_label1[2] = {};
    QLineEdit *m_text1[2] = {};
    QPushButton *m_command1[4] = {};
    SourcePreview *m_preview = nullptr; // the file of the box last chosen or edited
};
