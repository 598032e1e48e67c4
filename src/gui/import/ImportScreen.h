#pragma once

#include "AppServices.h"
#include "BackgroundWork.h"
#include "ImportLists.h"
#include "RandomSource.h"

#include <QDialog>

class ImportListModel;
class QFrame;
class QLabel;
class LongListView;
class QProgressBar;
class QPushButton;

// What the two import screens share: the group's lists, the read-back and its
// question, the three buttons (import, shuffle, store) and the progress panel.
// ApplicantImportScreen and HouseImportScreen lay out the controls and open their own picker.
class ImportScreen : public QDialog
{
    Q_OBJECT
public:
    ~ImportScreen() override;

    // Titles from the group, then the read-back of the group's files and the
    // question whether to add to them. Runs before the screen is first shown.
    void load();

    // 0 "导入数据", 1 "打乱顺序", 2 "输入数据库".
    void pressButton(int index);

    ImportLists &lists() { return m_lists; }
    const ImportLists &lists() const { return m_lists; }
    QPushButton *button(int index) const { return m_buttons[index]; }
    QLabel *applicantTitle() const { return m_applicantTitle; }
    QLabel *applicantCount() const { return m_applicantCount; }
    LongListView *applicantList() const { return m_applicantList; }
    QFrame *progressPanel() const { return m_progressPanel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    // Whether a step of the screen is running on a worker (input is dropped meanwhile).
    bool isBusy() const { return m_busy; }

    static QString appendQuestion(const QString &groupName);
    static QString successMessage();

public slots:
    void reject() override;

protected:
    ImportScreen(const AppServices &services, ImportLists::Form form, QWidget *parent);

    // The layout: title, count and list of the applicants at the given twips
    // positions, the three buttons and the progress panel.
    void buildApplicantSide(int left, int top);
    void buildButtons(int left, int top);
    void buildProgressPanel(int left, int top, int width);

    // The counts and lists after the lists changed.
    virtual void showLists();
    virtual void setTitles();
    virtual void openPicker() = 0;

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    Dialogs &dialogs() const { return *m_services.dialogs; }
    ImportListModel *applicantModel() const { return m_applicantModel; }

    QLabel *m_applicantTitle = nullptr; // Label1
    QLabel *m_applicantCount = nullptr; // Label2

private:
    void shuffleLists();
    void storeLists();
    void showFingerprints(const QStringList &fingerprints);
    // Runs a long step off the screen's thread, shown on the screen's progress panel.
    void runBusy(const QString &caption, const BackgroundWork::Task &task);
    // The list check before a store; false when the operator goes back to correct the lists.
    bool listsPassCheck();
    void setButtonsVisible(bool visible);
    RandomSource &random();

    AppServices m_services;
    ImportLists m_lists;
    SystemRandomSource m_systemRandom;
    ImportListModel *m_applicantModel = nullptr;
    LongListView *m_applicantList = nullptr; // List1
    QPushButton *m_buttons[3] = {};          // Command1(0) to Command1(2)
    QFrame *m_progressPanel = nullptr;       // Frame2
    QLabel *m_progressCaption = nullptr;     // Label6
    QProgressBar *m_progressBar = nullptr;   // ProgressBar1
    bool m_busy = false;
};
