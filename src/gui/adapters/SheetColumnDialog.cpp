#include "SheetColumnDialog.h"

#include "BackgroundWork.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

QString SheetColumnDialog::columnLetters(qsizetype column)
{
    QString letters;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return letters;
}

QString SheetColumnDialog::shownText(const QString &text, qsizetype length)
{
    QString shown = text.size() > length ? text.left(length) + QStringLiteral("…") : text;
    shown.replace(u'\n', u' ').replace(u'\r', u' ');
    return shown;
}

SheetColumnDialog::SheetColumnDialog(const QString &fileName, const SheetTable &table, const SheetColumns &guess,
                                     bool houses, QWidget *parent)
    : QDialog(parent), m_table(table), m_fileName(fileName), m_houses(houses)
{
    setObjectName(QStringLiteral("SheetColumnDialog"));
    setWindowTitle(QStringLiteral("选择表格中的名单"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    layout->addWidget(m_intro);

    auto *where = new QFormLayout;
    m_sheet = new QComboBox(this);
    m_sheet->setObjectName(QStringLiteral("sheetChoice"));
    where->addRow(QStringLiteral("工作表："), m_sheet);
    layout->addLayout(where);

    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setMinimumSize(720, 320);
    m_preview->horizontalHeader()->setMaximumSectionSize(320);
    layout->addWidget(m_preview);

    auto *form = new QFormLayout;
    m_headerRow = new QComboBox(this);
    m_headerRow->setObjectName(QStringLiteral("headerRowChoice"));
    form->addRow(QStringLiteral("表头所在行："), m_headerRow);
    if (houses) {
        m_house = new QComboBox(this);
        m_house->setObjectName(QStringLiteral("houseColumn"));
        form->addRow(QStringLiteral("房屋编号所在列："), m_house);
    } else {
        m_name = new QComboBox(this);
        m_name->setObjectName(QStringLiteral("nameColumn"));
        m_id = new QComboBox(this);
        m_id->setObjectName(QStringLiteral("idColumn"));
        m_community = new QComboBox(this);
        m_community->setObjectName(QStringLiteral("communityColumn"));
        form->addRow(QStringLiteral("姓名所在列："), m_name);
        form->addRow(QStringLiteral("身份证号所在列："), m_id);
        form->addRow(QStringLiteral("所属社区所在列："), m_community);
    }
    layout->addLayout(form);
    auto *hint = new QLabel(QStringLiteral("表头行和它上面的行（如标题）不导入。"), this);
    layout->addWidget(hint);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取 消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    for (QComboBox *box : {m_name, m_id, m_community, m_house})
        if (box)
            connect(box, &QComboBox::currentIndexChanged, this, &SheetColumnDialog::updateOk);
    connect(m_headerRow, &QComboBox::currentIndexChanged, this, &SheetColumnDialog::headerRowChosen);
    connect(m_sheet, &QComboBox::currentIndexChanged, this, &SheetColumnDialog::sheetChosen);
    showTable(guess);
}

void SheetColumnDialog::showTable(const SheetColumns &guess)
{
    const QSignalBlocker sheetBlocker(m_sheet);
    const QSignalBlocker headerBlocker(m_headerRow);
    m_sheet->clear();
    for (const QString &name : std::as_const(m_table.sheetNames))
        m_sheet->addItem(shownText(name, 40));
    m_sheet->setCurrentIndex(int(m_table.sheet));
    m_sheet->setEnabled(m_table.sheetNames.size() > 1);
    const QString others = m_table.sheetNames.size() > 1
                               ? QStringLiteral("（共 %1 张工作表，可在下面选择）").arg(m_table.sheetNames.size())
                               : QString();
    m_intro->setText(QStringLiteral("文件“%1”%2的前几行如下。请指明名单的表头行和各列的内容：")
                         .arg(QFileInfo(m_fileName).fileName(), others));

    const qsizetype columnCount = std::clamp<qsizetype>(m_table.columnCount(), 1, kMaxColumns);
    const qsizetype shownRows = std::min<qsizetype>(m_table.rows.size(), kPreviewRows);
    m_preview->clear();
    m_preview->setRowCount(int(shownRows));
    m_preview->setColumnCount(int(columnCount));
    QStringList letters;
    for (qsizetype c = 0; c < columnCount; ++c)
        letters.append(columnLetters(c));
    m_preview->setHorizontalHeaderLabels(letters);
    QStringList rowNumbers;
    for (qsizetype r = 0; r < shownRows; ++r) {
        const SheetRow &row = m_table.rows.at(r);
        rowNumbers.append(QString::number(row.number));
        for (qsizetype c = 0; c < std::min(row.cells.size(), columnCount); ++c)
            m_preview->setItem(int(r), int(c), new QTableWidgetItem(shownText(row.cells.at(c).text)));
    }
    m_preview->setVerticalHeaderLabels(rowNumbers);
    m_preview->resizeColumnsToContents();

    m_headerRow->clear();
    m_headerRow->addItem(QStringLiteral("（没有表头，每一行都是数据）"), -1);
    for (qsizetype r = 0; r < shownRows; ++r) {
        QStringList cells;
        for (const SheetCell &cell : m_table.rows.at(r).cells)
            if (!cell.text.trimmed().isEmpty() && cells.size() < 6)
                cells.append(shownText(cell.text.trimmed(), 12));
        m_headerRow->addItem(
            QStringLiteral("第%1行：%2").arg(m_table.rows.at(r).number).arg(cells.join(QStringLiteral(" | "))), int(r));
    }
    m_headerRow->setCurrentIndex(guess.headerRow >= 0 && guess.headerRow < shownRows ? int(guess.headerRow) + 1 : 0);
    if (m_houses) {
        fillColumnBox(m_house, guess.house, false);
    } else {
        fillColumnBox(m_name, guess.name, false);
        fillColumnBox(m_id, guess.idNumber, false);
        fillColumnBox(m_community, guess.community, true);
    }
    headerRowShading();
    updateOk();
}

void SheetColumnDialog::fillColumnBox(QComboBox *box, qsizetype chosen, bool optional)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(optional ? QStringLiteral("（无）") : QStringLiteral("（请选择）"), -1);
    const qsizetype columnCount = std::min<qsizetype>(m_table.columnCount(), kMaxColumns);
    // The header row names the columns; without one, the first row shows what they hold.
    const qsizetype header = m_headerRow->currentData().toInt();
    const SheetRow *sample = m_table.rows.isEmpty() ? nullptr : &m_table.rows.at(std::max<qsizetype>(header, 0));
    for (qsizetype c = 0; c < columnCount; ++c) {
        const QString text = sample ? shownText(sample->cell(c).text, 12) : QString();
        box->addItem(QStringLiteral("%1 列  %2").arg(columnLetters(c), text), int(c));
    }
    box->setCurrentIndex(chosen >= 0 && chosen < columnCount ? int(chosen) + 1 : 0);
}

void SheetColumnDialog::headerRowShading()
{
    // The rows that are not imported (the header and any title above it) are greyed.
    const int header = m_headerRow->currentData().toInt();
    for (int r = 0; r < m_preview->rowCount(); ++r)
        for (int c = 0; c < m_preview->columnCount(); ++c)
            if (QTableWidgetItem *item = m_preview->item(r, c))
                item->setForeground(r <= header ? QColor(Qt::gray) : QColor(Qt::black));
}

void SheetColumnDialog::headerRowChosen()
{
    // The columns as the chosen header row names them (or where they were, without one).
    const SheetColumns guess = SheetColumns::guessWithHeader(m_table, m_headerRow->currentData().toInt());
    const SheetColumns current = columns();
    const bool named = guess.headerRow >= 0;
    if (m_houses) {
        fillColumnBox(m_house, named ? guess.house : current.house, false);
    } else {
        fillColumnBox(m_name, named ? guess.name : current.name, false);
        fillColumnBox(m_id, named ? guess.idNumber : current.idNumber, false);
        fillColumnBox(m_community, named ? guess.community : current.community, true);
    }
    headerRowShading();
    updateOk();
}

void SheetColumnDialog::sheetChosen()
{
    const int sheet = m_sheet->currentIndex();
    if (!m_readSheet || sheet < 0 || sheet == m_table.sheet)
        return;
    SheetTable table;
    BackgroundWork::run(this, QStringLiteral("正在读取…"),
                        [&](BackgroundWork::Progress &) { table = m_readSheet(sheet); });
    if (!table.ok()) {
        m_intro->setText(table.error);
        const QSignalBlocker blocker(m_sheet);
        m_sheet->setCurrentIndex(int(m_table.sheet));
        return;
    }
    m_table = std::move(table);
    showTable(SheetColumns::guess(m_table));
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
    result.headerRow = m_headerRow->currentData().toInt();
    result.sheet = m_table.sheet;
    return result;
}
