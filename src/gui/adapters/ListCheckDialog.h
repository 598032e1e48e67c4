#pragma once

#include "ListCheck.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// 名单检查: the findings of the list check, shown before a store. 返回修改
// rejects (nothing is stored), 仍然保存 accepts. The default is 返回修改 whenever
// there is a finding, so Enter never stores a duplicate or a wrong ID number.
class ListCheckDialog : public QDialog
{
    Q_OBJECT
public:
    ListCheckDialog(const QString &groupName, const ListCheck::Report &report, QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QListWidget *findings() const { return m_findings; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }

signals:
    // 打 印: the report on paper for the notary; the dialog stays open.
    void printRequested();

private:
    QLabel *m_summary = nullptr;
    QListWidget *m_findings = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_print = nullptr;
};
