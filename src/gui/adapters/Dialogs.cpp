#include "Dialogs.h"

#include "BackgroundWork.h"
#include "CheckReport.h"
#include "CheckReportPreview.h"
#include "ListCheckDialog.h"
#include "ResultReport.h"
#include "SheetColumnDialog.h"
#include "SpreadsheetReader.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QVariant>

QString Dialogs::systemTitle()
{
    return QStringLiteral("信息系统提示");
}

void Dialogs::inform(QWidget *parent, const QString &text)
{
    message(parent, systemTitle(), text, Icon::Information);
}

bool Dialogs::ask(QWidget *parent, const QString &text, Answer defaultAnswer)
{
    return question(parent, systemTitle(), text, defaultAnswer);
}

void Dialogs::error(QWidget *parent, const QString &text)
{
    message(parent, systemTitle(), text, Icon::Warning);
}

QPoint Dialogs::placeIn(const QList<QRect> &areas, QSize box)
{
    if (areas.isEmpty())
        return {};
    QRect chosen = areas.first();
    bool fits = false;
    for (const QRect &area : areas) {
        if (area.height() >= box.height() && area.width() >= box.width()) {
            chosen = area;
            fits = true;
            break;
        }
    }
    if (!fits) {
        for (const QRect &area : areas) {
            if (area.height() > chosen.height())
                chosen = area;
        }
    }
    return {chosen.x() + (chosen.width() - box.width()) / 2, chosen.y() + (chosen.height() - box.height()) / 2};
}

namespace {
// A box over a window that set its own font (the draw screens scale theirs
// with the screen) takes that font, so it is legible where the window is.
void takeWindowFont(QMessageBox *box, QWidget *parent)
{
    // A message box is a window of its own, and Qt does not by default pass a parent's font on to
    // a child window, hence the copy.
    QWidget *window = parent ? parent->window() : nullptr;
    if (window && window->testAttribute(Qt::WA_SetFont))
        box->setFont(window->font());
}
} // namespace

namespace {
// Moves the box into the free areas its window gives, if any (see Dialogs::freeAreasProperty).
void placeOverFreeArea(QMessageBox *box, QWidget *parent)
{
    QWidget *window = parent ? parent->window() : nullptr;
    if (!window)
        return;
    const QVariantList given = window->property(Dialogs::freeAreasProperty()).toList();
    if (given.isEmpty())
        return;
    QList<QRect> areas;
    for (const QVariant &area : given)
        areas.append(QRect(window->mapToGlobal(area.toRect().topLeft()), area.toRect().size()));
    box->adjustSize();
    // The window manager's frame comes on top of the box.
    const int frame = box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize size = box->size() + QSize(0, frame);
    box->move(Dialogs::placeIn(areas, size));
}
} // namespace

void WidgetDialogs::message(QWidget *parent, const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(parent);
    takeWindowFont(&box, parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool WidgetDialogs::question(QWidget *parent, const QString &title, const QString &text, Answer defaultAnswer)
{
    QMessageBox box(parent);
    takeWindowFont(&box, parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    placeOverFreeArea(&box, parent);
    return box.exec() == QMessageBox::Yes;
}

namespace {

const QString kLastFolderKey = QStringLiteral("Dialogs/LastFolder");

} // namespace

WidgetDialogs::WidgetDialogs(const QString &settingsFile) : m_settingsFile(settingsFile)
{
    if (!m_settingsFile.isEmpty())
        m_lastFolder = QSettings(m_settingsFile, QSettings::IniFormat).value(kLastFolderKey).toString();
}

QString WidgetDialogs::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/housing-lottery/operator.ini");
}

QString WidgetDialogs::lastFolder() const
{
    return !m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir() ? m_lastFolder : QString();
}

void WidgetDialogs::rememberFolderOf(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (folder == m_lastFolder)
        return;
    m_lastFolder = folder;
    // A comfort only: a settings file that cannot be written leaves the folder remembered for this run.
    if (!m_settingsFile.isEmpty()) {
        QSettings settings(m_settingsFile, QSettings::IniFormat);
        settings.setValue(kLastFolderKey, folder);
        settings.sync();
    }
}

QString WidgetDialogs::openFileName(QWidget *parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QString(), lastFolder());
    rememberFolderOf(path);
    return path;
}

QString WidgetDialogs::saveFileName(QWidget *parent)
{
    const QString path = QFileDialog::getSaveFileName(parent, QString(), lastFolder(), QString(), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    rememberFolderOf(path);
    return path;
}

QString WidgetDialogs::saveExportFileName(QWidget *parent)
{
    const QStringList filters{QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("CSV 文件，逗号分隔 (*.csv)"),
                              QStringLiteral("PDF 公示名单 (*.pdf)")};
    const QStringList suffixes{QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("pdf")};
    QFileDialog dialog(parent, QStringLiteral("导出中签结果"), lastFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // A name typed without a suffix takes the chosen format's, before the dialog asks about replacing.
    dialog.setDefaultSuffix(suffixes.first());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter), suffixes.first()));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().first();
    rememberFolderOf(path);
    return path;
}

void WidgetDialogs::openFolder(QWidget *, const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool WidgetDialogs::printerSetup(QWidget *parent, QPrinter *printer)
{
    QPageSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogs::chooseSheetColumns(QWidget *parent, const QString &path, const SheetTable &table, bool houses,
                                       SheetColumns *columns)
{
    SheetColumnDialog dialog(path, table, *columns, houses, parent);
    dialog.setSheetReader([path](int sheet) { return SpreadsheetReader::read(path, sheet); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *columns = dialog.columns();
    return true;
}

bool WidgetDialogs::confirmListCheck(QWidget *parent, const QString &groupName, const ListCheck::Report &report)
{
    ListCheckDialog dialog(groupName, report, parent);
    QObject::connect(&dialog, &ListCheckDialog::printRequested, &dialog, [&] {
        // The pages first, then the printer: the same preview as the result sheet's.
        const CheckReport::Content content{groupName, report, QDateTime::currentDateTime()};
        QPrintPreviewDialog *preview = CheckReportPreview::create(
            &dialog, content, dialog.allRows(), [this](QWidget *parent, const QString &text) { error(parent, text); });
        preview->exec();
    });
    return dialog.exec() == QDialog::Accepted;
}

int WidgetDialogs::chooseItem(QWidget *parent, const QString &text, const QStringList &items, int current)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(systemTitle());
    dialog.setLabelText(text);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // An index outside the list, such as -1, preselects nothing and never reaches at(), which
    // requires a valid one.
    if (current >= 0 && current < items.size())
        dialog.setTextValue(items.at(current));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The dialog gives back text, not a position; items should differ, since indexOf() finds the
    // first match.
    return int(items.indexOf(dialog.textValue()));
}
