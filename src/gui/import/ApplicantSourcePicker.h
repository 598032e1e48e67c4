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

// The picker of the applicants-only import screen: one applicant source file
// is chosen and appended to the screen's lists.
// System name: frmsjl (its objectName).
class ApplicantSourcePicker : public QDialog
{
    Q_OBJECT
public:
    ApplicantSourcePicker(ImportLists &lists, Dialogs &dialogs, QWidget *parent = nullptr);

    // 0 "浏 览", 1 "确 定".
    void pressButton(int index);

    QLabel *title() const { return m_title; }
    QLineEdit *pathBox() const { return m_pathBox; }
    QPushButton *button(int index) const { return m_buttons[index]; }
    SourcePreview *preview() const { return m_preview; }

protected:
    // A file dropped on the picker is taken as if chosen with "浏 览".
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

signals:
    void applicantsAppended();

private:
    ImportLists &m_lists;
    Dialogs &m_dialogs;
    QLabel *m_title = nullptr;      // Label1(0)
    QLineEdit *m_pathBox = nullptr; // Text1(0)
    QPushButton *m_buttons[2] = {}; // Command1(0), Command1(1)
    SourcePreview *m_preview = nullptr;
};
