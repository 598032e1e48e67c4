#pragma once

#include "CheckReport.h"
#include "ListCheck.h"

#include <QDialog>

class LongListView;
class ListCheckModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 名单检查: the findings of the list check, shown before a store. 返回修改
// rejects (nothing is stored), 仍然保存 accepts. The default is 返回修改 whenever
// there is a finding, so Enter never stores a duplicate or a wrong ID number.
//
// A report may hold a finding for every row of a million-row list (a list
// imported twice): the dialog opens at once and puts its rows in order on a
// worker thread, then shows the count of each kind first and the findings in a
// view that lays out only the rows in sight. The operator can keep one kind or
// the rows holding some text (查 找); searches also run on a worker.
class ListCheckDialog : public QDialog
{
    Q_OBJECT
public:
    ListCheckDialog(const QString &groupName, const ListCheck::Report &report, QWidget *parent = nullptr);
    ~ListCheckDialog() override;

    // Whether the findings are in order and shown (until then only the count).
    bool loaded() const { return m_loaded; }
    // Waits, turning the event loop, until loaded(); for callers that need the rows at once.
    void waitUntilLoaded();
    // Every finding in order, whatever the search shows; empty until loaded().
    const CheckReport::Rows &allRows() const { return m_all; }

    QLabel *summary() const { return m_summary; }
    LongListView *findings() const { return m_findings; }
    QComboBox *kindBox() const { return m_kinds; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *shownLabel() const { return m_shown; }
    QPushButton *searchButton() const { return m_find; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }

signals:
    // 打 印: the report on paper for the notary; the dialog stays open.
    void printRequested();
    void rowsLoaded();

private:
    void showRows(CheckReport::Rows rows);
    void search();

    CheckReport::Rows m_all;
    bool m_loaded = false;
    QLabel *m_summary = nullptr;
    QComboBox *m_kinds = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_find = nullptr;
    QLabel *m_shown = nullptr;
    LongListView *m_findings = nullptr;
    ListCheckModel *m_model = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_print = nullptr;
};
