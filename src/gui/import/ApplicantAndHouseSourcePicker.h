#pragma once

#include <QDialog>

class Dialogs;
class QDragEnterEvent;
class QDropEvent;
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
    void pressButton(int index);

    QLabel *title(int index) const { return m_title[index]; }
    QLineEdit *pathBox(int index) const { return m_pathBox[index]; }
    QPushButton *button(int index) const { return m_buttons[index]; }
    SourcePreview *preview() const { return m_preview; }

protected:
    // A file dropped on the picker is taken as if chosen with "浏 览".
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

signals:
    void applicantsAppended();
    void housesAppended();

private:
    void browse(int box);

    ImportLists &m_lists;
    Dialogs &m_dialogs;
    QLabel *m_title[2] = {};            // Label1(0), Label1(1)
    QLineEdit *m_pathBox[2] = {};       // Text1(0), Text1(1)
    QPushButton *m_buttons[4] = {};     // Command1(0) to Command1(3)
    SourcePreview *m_preview = nullptr; // the file of the box last chosen or edited
};
