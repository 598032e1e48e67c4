#include "ListCheckDialog.h"

#include "BackgroundWork.h"
#include "ListCheckModel.h"
#include "LongListView.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr ListCheck::Kind kKinds[] = {ListCheck::Kind::DuplicateId,      ListCheck::Kind::IdInOtherGroup,
                                      ListCheck::Kind::BadId,            ListCheck::Kind::RoundedId,
                                      ListCheck::Kind::EmptyName,
                                      ListCheck::Kind::EmptyId,          ListCheck::Kind::IncompleteRecord,
                                      ListCheck::Kind::MisdecodedText,   ListCheck::Kind::DuplicateHouse};

} // namespace

ListCheckDialog::ListCheckDialog(const QString &groupName, const ListCheck::Report &report, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ListCheckDialog"));
    setWindowTitle(QStringLiteral("名单检查 — %1").arg(groupName));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(
        QStringLiteral("名单检查发现 %1 个问题，正在整理……").arg(QLocale(QLocale::Chinese).toString(report.findings.size())),
        this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *filter = new QHBoxLayout;
    m_kinds = new QComboBox(this);
    m_kinds->setObjectName(QStringLiteral("kindBox"));
    filter->addWidget(m_kinds, 1);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("行号、姓名、身份证号或房屋编号"));
    filter->addWidget(m_search, 2);
    m_find = new QPushButton(QStringLiteral("查 找"), this);
    m_find->setObjectName(QStringLiteral("searchButton"));
    m_find->setAutoDefault(false);
    filter->addWidget(m_find);
    m_shown = new QLabel(this);
    m_shown->setObjectName(QStringLiteral("shownLabel"));
    filter->addWidget(m_shown);
    layout->addLayout(filter);

    m_model = new ListCheckModel(this);
    m_findings = new LongListView(this);
    m_findings->setObjectName(QStringLiteral("findings"));
    m_findings->setModel(m_model);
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
    connect(m_find, &QPushButton::clicked, this, &ListCheckDialog::search);
    connect(m_search, &QLineEdit::returnPressed, this, &ListCheckDialog::search);
    connect(m_kinds, &QComboBox::activated, this, &ListCheckDialog::search);
    for (QWidget *w : {static_cast<QWidget *>(m_kinds), static_cast<QWidget *>(m_search),
                       static_cast<QWidget *>(m_find), static_cast<QWidget *>(m_print)})
        w->setEnabled(false);

    QPushButton *preferred = report.defaultsToGoingBack() ? m_back : m_save;
    preferred->setDefault(true);
    preferred->setFocus();

    // The findings are put in order on a worker; the dialog is shown meanwhile. The report is
    // shared, not copied: its findings are only read from here on.
    QPointer<ListCheckDialog> self(this);
    QThreadPool::globalInstance()->start([self, report] {
        CheckReport::Rows rows(report);
        QMetaObject::invokeMethod(qApp, [self, rows = std::move(rows)]() mutable {
            if (self)
                self->showRows(std::move(rows));
            else
                BackgroundWork::drop(std::move(rows));
        });
    });
}

ListCheckDialog::~ListCheckDialog()
{
    BackgroundWork::drop(std::move(m_all));
}

void ListCheckDialog::waitUntilLoaded()
{
    if (m_loaded)
        return;
    QEventLoop loop;
    connect(this, &ListCheckDialog::rowsLoaded, &loop, &QEventLoop::quit);
    loop.exec();
}

void ListCheckDialog::showRows(CheckReport::Rows rows)
{
    m_all = rows;
    m_summary->setText(m_all.summary());
    m_kinds->addItem(QStringLiteral("全部问题（%1）").arg(m_all.total()), -1);
    for (const ListCheck::Kind kind : kKinds) {
        if (const qsizetype n = m_all.count(kind))
            m_kinds->addItem(QStringLiteral("%1（%2）").arg(ListCheck::kindName(kind)).arg(n), int(kind));
    }
    m_model->setRows(std::move(rows));
    m_shown->setText(QStringLiteral("显示 %1 条").arg(m_model->rows().size()));
    for (QWidget *w : {static_cast<QWidget *>(m_kinds), static_cast<QWidget *>(m_search),
                       static_cast<QWidget *>(m_find), static_cast<QWidget *>(m_print)})
        w->setEnabled(true);
    m_loaded = true;
    emit rowsLoaded();
}

void ListCheckDialog::search()
{
    if (!m_loaded || BackgroundWork::running())
        return;
    const int kindValue = m_kinds->currentData().toInt();
    const std::optional<ListCheck::Kind> kind =
        kindValue < 0 ? std::nullopt : std::optional<ListCheck::Kind>(ListCheck::Kind(kindValue));
    const QString text = m_search->text();
    CheckReport::Rows found;
    const CheckReport::Rows all = m_all;
    BackgroundWork::run(this, QStringLiteral("正在查找…"),
                        [&](BackgroundWork::Progress &) { found = all.filtered(kind, text); });
    m_model->setRows(std::move(found));
    m_shown->setText(QStringLiteral("显示 %1 条").arg(m_model->rows().size()));
}
