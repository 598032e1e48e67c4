#include "SheetColumnDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QString SheetColumnDialog::columnLetters(qsizetype column)
{
    QString letters;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return letters;
}

SheetColumnDialog::SheetColumnDialog(const QString &fileName, const SheetTable &table, const SheetColumns &guess,
                                     bool houses, QWidget *parent)
    : QDialog(parent), m_table(table), m_houses(houses)
{
    setObjectName(QStringLiteral("SheetColumnDialog"));
    setWindowTitle(QStringLiteral("选择表格中的列"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("文件“%1”的前几行如下。请指明各列的内容：").arg(QFileInfo(fileName).fileName()), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const qsizetype columnCount = std::max<qsizetype>(table.columnCount(), 1);
    const qsizetype shownRows = std::min<qsizetype>(table.rows.size(), kPreviewRows);
    m_preview = new QTableWidget(int(shownRows), int(columnCount), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList letters;
    for (qsizetype c = 0; c < columnCount; ++c)
        letters.append(columnLetters(c));
    m_preview->setHorizontalHeaderLabels(letters);
    QStringList rowNumbers;
    for (qsizetype r = 0; r < shownRows; ++r) {
        const SheetRow &row = table.rows.at(r);
        rowNumbers.append(QString::number(row.number));
        for (qsizetype c = 0; c < row.cells.size(); ++c)
            m_preview->setItem(int(r), int(c), new QTableWidgetItem(row.cells.at(c).text));
    }
    m_preview->setVerticalHeaderLabels(rowNumbers);
    m_preview->resizeColumnsToContents();
    m_preview->setMinimumSize(640, 260);
    layout->addWidget(m_preview);

    auto *form = new QFormLayout;
    if (houses) {
        m_house = columnBox(QStringLiteral("houseColumn"), guess.house, false);
        form->addRow(QStringLiteral("房屋编号所在列："), m_house);
    } else {
        m_name = columnBox(QStringLiteral("nameColumn"), guess.name, false);
        m_id = columnBox(QStringLiteral("idColumn"), guess.idNumber, false);
        m_community = columnBox(QStringLiteral("communityColumn"), guess.community, true);
        form->addRow(QStringLiteral("姓名所在列："), m_name);
        form->addRow(QStringLiteral("身份证号所在列："), m_id);
        form->addRow(QStringLiteral("所属社区所在列："), m_community);
    }
    m_header = new QCheckBox(QStringLiteral("第一行是表头（不导入）"), this);
    m_header->setObjectName(QStringLiteral("headerRow"));
    m_header->setChecked(guess.headerRow);
    form->addRow(QString(), m_header);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取 消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    updateOk();
}

QComboBox *SheetColumnDialog::columnBox(const QString &name, qsizetype chosen, bool optional)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    box->addItem(optional ? QStringLiteral("（无）") : QStringLiteral("（请选择）"), -1);
    const qsizetype columnCount = m_table.columnCount();
    const SheetRow *first = m_table.rows.isEmpty() ? nullptr : &m_table.rows.first();
    for (qsizetype c = 0; c < columnCount; ++c) {
        const QString sample = first ? first->cell(c).text.left(12) : QString();
        box->addItem(QStringLiteral("%1 列  %2").arg(columnLetters(c), sample), int(c));
    }
    box->setCurrentIndex(chosen >= 0 && chosen < columnCount ? int(chosen) + 1 : 0);
    connect(box, &QComboBox::currentIndexChanged, this, &SheetColumnDialog::updateOk);
    return box;
}

void SheetColumnDialog::updateOk()
{
    if (!m_ok)
        return;
    const bool chosen = m_houses ? m_house->currentData().toInt() >= 0
                                 : m_name->currentData().toInt() >= 0 && m_id->currentData().toInt() >= 0;
    m_ok->setEnabled(chosen);
}

SheetColumns SheetColumnDialog::columns() const
{
    SheetColumns result;
    if (m_houses) {
        result.house = m_house->currentData().toInt();
    } else {
        result.name = m_name->currentData().toInt();
        result.idNumber = m_id->currentData().toInt();
        result.community = m_community->currentData().toInt();
    }
    result.headerRow = m_header->isChecked();
    return result;
}
