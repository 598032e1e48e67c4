#include "ListCheckDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ListCheckDialog::ListCheckDialog(const QString &groupName, const ListCheck::Report &report, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ListCheckDialog"));
    setWindowTitle(QStringLiteral("名单检查 — %1").arg(groupName));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(report.summary(), this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_findings = new QListWidget(this);
    m_findings->setObjectName(QStringLiteral("findings"));
    m_findings->addItems(report.lines());
    m_findings->setMinimumSize(720, 320);
    layout->addWidget(m_findings);
    auto *hint =
        new QLabel(QStringLiteral("“返回修改”不保存，可改好源文件后重新导入；“仍然保存”按现有名单写入。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    m_print = new QPushButton(QStringLiteral("打 印"), this);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setAutoDefault(false);
    buttons->addWidget(m_print);
    buttons->addStretch();
    m_back = new QPushButton(QStringLiteral("返回修改"), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_save = new QPushButton(QStringLiteral("仍然保存"), this);
    m_save->setObjectName(QStringLiteral("saveAnywayButton"));
    buttons->addWidget(m_back);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_print, &QPushButton::clicked, this, &ListCheckDialog::printRequested);

    QPushButton *preferred = report.defaultsToGoingBack() ? m_back : m_save;
    preferred->setDefault(true);
    preferred->setFocus();
}
