#pragma once

#include <QDialog>

class Dialogs;
class ImportLists;
class QLabel;
class QLineEdit;
class QPushButton;
class SourcePreview;

// The picker of the applicants-only import screen: one applicant source file
// is chosen and appended to the screen's lists.
// System name: frmsjl (its objectName).
class ApplicantSourcePicker : public QDialog
{
    Q_OBJECT
public:
    ApplicantSourcePicker(ImportLists &lists, Dialogs &dialogs, QWidget *parent = nullptr);

    // 0 "浏 览", 1 "确 定".
    void Command1Click(int index);

    QLabel *label1() const { return m_label1; }
    QLineEdit *text1() const { return m_text1; }
    QPushButton *command1(int index) const { return m_command1[index]; }
    SourcePreview *preview() const { return m_preview; }

signals:
    void applicantsAppended();

private:
    ImportLists &m_lists;
    Dialogs &m_dialogs;
    QLabel *m_label1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command1[2] = {};
    SourcePreview *m_preview = nullptr;
};
