#include "SourcePreview.h"

#include "BackgroundWork.h"
#include "DrawDataFiles.h"
#include "SheetColumnDialog.h"
#include "SpreadsheetReader.h"
#include "ImportWidgets.h"
#include "TextFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

using namespace ImportWidgets;

namespace {
// Twips within the panel.
constexpr int kRowHeight = 390;
constexpr int kListTop = 480;
} // namespace

SourcePreview::SourcePreview(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sourcePreview"));
    QLabel *caption = label(this, QStringLiteral("encodingCaption"), QStringLiteral("文件编码："),
                            twipsRect(0, 30, 1200, kRowHeight));
    caption->setFont(serif(10.5));
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("encodingChoice"));
    m_choice->addItems(SourceText::choiceNames());
    m_choice->setFont(serif(10.5));
    m_choice->setGeometry(twipsRect(1200, 0, 2100, kRowHeight));
    m_caption = caption;
    m_verdict = label(this, QStringLiteral("encodingLabel"), QString(), twipsRect(3420, 0, 4800, kListTop));
    m_verdict->setFont(serif(10.5));
    // Two lines, as wide as the panel lets it: the explanation is never cut off.
    m_verdict->setWordWrap(true);
    m_verdict->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rows = new QListWidget(this);
    m_rows->setObjectName(QStringLiteral("previewRows"));
    m_rows->setFont(listFont());
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
}

void SourcePreview::showFile(const QString &path, Kind kind)
{
    // Compared before the members are overwritten, or every file would look like the one already
    // shown.
    const bool sameFile = path == m_path && kind == m_kind;
    m_path = path;
    m_kind = kind;
    if (!sameFile && m_choice->currentIndex() != 0) {
        // The index change runs refresh through the signal, which reads the new m_path and m_kind.
        // Going on to the call below would read the file twice.
        m_choice->setCurrentIndex(0); // refreshes
        return;
    }
    refresh();
}

void SourcePreview::resizeEvent(QResizeEvent *event)
{
    if (event)
        QFrame::resizeEvent(event);
    // The list fills the panel below the encoding row, however wide the picker made it.
    const int top = twipsRect(0, kListTop, 0, 0).top();
    m_rows->setGeometry(0, top, width(), height() - top);
    // Beside the choice while there is one; the whole row for a workbook's sheet line.
    const int left = !m_choice->isHidden() ? twipsRect(3420, 0, 0, 0).left() : 0;
    m_verdict->setGeometry(left, 0, width() - left, top);
}

SourceText::Choice SourcePreview::choiceFor(const QString &path) const
{
    if (path != m_path)
        return SourceText::Choice::Auto;
    return static_cast<SourceText::Choice>(m_choice->currentIndex());
}

void SourcePreview::refresh()
{
    m_rows->clear();
    m_verdict->setText(QString());
    m_verdict->setToolTip(QString());
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return;
    const QString path = m_path;
    const Kind kind = m_kind;
    const SourceText::Choice choice = choiceFor(path);
    // A workbook has no encoding to choose: its sheet's first rows are shown instead.
    const bool workbook = SpreadsheetReader::isWorkbook(path);
    m_caption->setVisible(!workbook);
    m_choice->setVisible(!workbook);
    resizeEvent(nullptr);
    QStringList rows;
    QString shown;
    QString toolTip;
    // The encoding is judged on the whole file: a large list is read off the screen's thread.
    BackgroundWork::run(this, QStringLiteral("正在读取…"), [&](BackgroundWork::Progress &) {
        if (workbook) {
            const SheetTable table = SpreadsheetReader::read(path);
            if (!table.ok()) {
                shown = table.error;
                return;
            }
            shown = QStringLiteral("工作表“%1”（共 %2 张）的前几行；确定后选择表头行和各列")
                        .arg(SheetColumnDialog::shownText(table.sheetNames.value(table.sheet), 40))
                        .arg(table.sheetNames.size());
            for (qsizetype r = 0; r < std::min<qsizetype>(table.rows.size(), kRows); ++r) {
                QStringList cells;
                for (const SheetCell &cell : table.rows[r].cells)
                    if (cells.size() < 8)
                        cells.append(SheetColumnDialog::shownText(cell.text.trimmed(), 24));
                rows.append(QStringLiteral("%1  %2").arg(table.rows[r].number).arg(cells.join(QStringLiteral(" | "))));
            }
            return;
        }
        QByteArray bytes;
        QString error;
        if (!SourceText::readFile(path, &bytes, &error)) {
            shown = error;
            return;
        }
        const SourceText::Verdict verdict = SourceText::resolve(bytes, choice);
        const SourceText::Failure failure = SourceText::scan(bytes, verdict, [&](QString &&line, qsizetype) {
            const QString trimmed = TextFile::trimSpaces(line);
            if (!trimmed.isEmpty())
                rows.append(kind == Kind::Applicants ? DrawDataFiles::displayRow(trimmed) : line);
            return rows.size() < kRows;
        });
        shown = EncodingDetector::name(verdict.encoding) + QStringLiteral("（") +
                EncodingDetector::basisText(verdict.basis) + QStringLiteral("）");
        if (!failure.ok()) {
            // Rows that do not decode are never shown as if they were applicants.
            rows.clear();
            toolTip = SourceText::undecodableMessage(path, failure.line, verdict);
            shown = QStringLiteral("第%1行无法按 %2 读取，请选择其他编码")
                        .arg(failure.line)
                        .arg(EncodingDetector::name(verdict.encoding));
        }
    });
    m_verdict->setText(shown);
    m_verdict->setToolTip(toolTip);
    m_rows->addItems(rows);
}
