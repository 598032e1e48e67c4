#include "MenuCommands.h"

#include "BackgroundWork.h"
#include "DatabaseClearing.h"
#include "Dialogs.h"
#include "DrawDataFiles.h"
#include "SettingsDialog.h"
#include "ApplicantImportScreen.h"
#include "DrawScreen.h"
#include "UnfinishedDraws.h"
#include "UnfinishedSaves.h"
#include "HouseDrawScreen.h"
#include "HouseImportScreen.h"
#include "Globals.h"
#include "PublicPage.h"
#include "ResultExport.h"
#include "ResultReport.h"
#include "WinnerBatches.h"
#include "BackupDialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>

#include <memory>

MenuCommands::MenuCommands(const AppServices &services, QWidget *window)
    : QObject(window), m_services(services), m_window(window)
{}

MenuCommands::~MenuCommands() = default;

std::unique_ptr<SettingsDialog> MenuCommands::settingsDialog()
{
    auto dialog = std::make_unique<SettingsDialog>(m_services, m_window);
    connect(dialog.get(), &SettingsDialog::groupTypeApplied, this, &MenuCommands::groupTypeApplied);
    connect(dialog.get(), &SettingsDialog::groupNamesApplied, this, &MenuCommands::groupNamesApplied);
    return dialog;
}

void MenuCommands::openSettings()
{
    const std::unique_ptr<SettingsDialog> dialog = settingsDialog();
    // A settings file that cannot be read was reported by the load step: nothing opens.
    if (dialog->load())
        dialog->exec();
}

bool MenuCommands::clearDatabase()
{
    const AppServices &services = m_services;
    QWidget *window = m_window;
    // Every list, winners file and result row goes: one stray click must not do that.
    if (services.dialogs &&
        !services.dialogs->ask(window, QStringLiteral("确定要清空数据库吗？所有摇号数据和中签数据将被删除。"),
                               Dialogs::Answer::No))
        return false;
    emit pictureShowEndRequested();
    // An unfinished save settled later would bring its batch back into the cleared lists.
    if (!UnfinishedSaves::settle(services, window))
        return false;
    if (!settleUnfinishedDraws(QString(), QStringLiteral("清空数据库")))
        return false;
    QString problem;
    bool cleared = false;
    // Deleting lists of a million rows and their table rows takes a while: the window stays painted.
    BackgroundWork::run(window, QStringLiteral("正在清空数据库…"), [&](BackgroundWork::Progress &) {
        cleared = DatabaseClearing::clearDatabase(services.folder, &problem);
    });
    if (!cleared) {
        QString text = QStringLiteral("数据库没有清空完毕！\n") + problem;
        if (!text.endsWith(u'。'))
            text += u'。';
        if (services.dialogs)
            services.dialogs->error(window, text);
        return false;
    }
    QCoreApplication::processEvents();
    if (services.dialogs)
        services.dialogs->inform(window, QStringLiteral("数据库清空成功！"));
    return true;
}

void MenuCommands::importGroup(int group)
{
    globals().MenuChoice = group;
    if (!UnfinishedSaves::settle(m_services, m_window))
        return;
    if (!settleUnfinishedDraws(globals().groupName(group), QStringLiteral("导入新名单")))
        return;
    std::unique_ptr<ImportScreen> screen;
    if (globals().DrawForm != 0)
        screen = std::make_unique<HouseImportScreen>(m_services, m_window);
    else
        screen = std::make_unique<ApplicantImportScreen>(m_services, m_window);
    screen->load();
    screen->exec();
}

namespace {
// The draw screen that is open, if any.
QPointer<DrawScreen> &openDrawScreen()
{
    static QPointer<DrawScreen> screen;
    return screen;
}
} // namespace

void MenuCommands::drawGroup(int group, bool alternate)
{
    Globals &g = globals();
    const QString name = g.groupName(group);
    // Only one draw screen at a time. The one asked for is brought to the
    // front; another (the other kind of draw of the group, or another group)
    // must be left first, so no batch is ever drawn on the wrong screen.
    if (QPointer<DrawScreen> &open = openDrawScreen()) {
        const QString asked = alternate ? name + QStringLiteral("候补") : name;
        if (open->session().currentGroupName() != asked) {
            m_services.dialogs->inform(m_window, QStringLiteral("请先退出正在进行的") +
                                                     open->session().currentGroupName() + QStringLiteral("摇号"));
            return;
        }
        open->raise();
        open->activateWindow();
        return;
    }
    g.MenuChoice = (group - 1) * 2 + (alternate ? 2 : 1);
    const DrawDataFiles files(m_services.folder);
    const bool houseForm = g.DrawForm != 0;
    // The house draw opens with either of its two lists; an alternate draw needs the applicants.
    const bool hasData = DrawDataFiles::exists(files.applicantListPath(name)) ||
                         (houseForm && !alternate && DrawDataFiles::exists(files.houseListPath(name)));
    if (!hasData) {
        m_services.dialogs->inform(m_window, QStringLiteral("数据库中") + name +
                                                 (alternate ? QStringLiteral("候补组") : QStringLiteral("组")) +
                                                 QStringLiteral("摇号数据，请导入该组数据！"));
        return;
    }
    // A draw must start from lists in which every applicant and house is in exactly one place.
    if (!UnfinishedSaves::settle(m_services, m_window))
        return;
    QPointer<DrawScreen> &screen = openDrawScreen();
    DrawScreen *opened = houseForm ? new HouseDrawScreen(m_services, m_window) : new DrawScreen(m_services, m_window);
    opened->setAttribute(Qt::WA_DeleteOnClose);
    // The whole screen the main window is on, even where no window manager
    // honours the full-screen request. Shown while the lists are read.
    const auto show = [this, opened] {
        opened->setGeometry(m_window->screen()->geometry());
        opened->showFullScreen();
        opened->activateWindow();
    };
    if (!opened->load([this] { emit pictureShowEndRequested(); }, show)) {
        delete opened;
        return;
    }
    screen = opened;
    if (!opened->isVisible())
        show(); // a load over before the waiting loop turned
}

bool MenuCommands::settleUnfinishedDraws(const QString &groupName, const QString &action)
{
    const auto groupNumber = [](const QString &name) {
        for (int group = 1; group <= 3; ++group) {
            if (globals().groupName(group) == name)
                return group;
        }
        return 0;
    };
    UnfinishedDraws::DrawToOpen toOpen;
    const UnfinishedDraws::Choice choice = UnfinishedDraws::settle(
        m_services, m_window, groupName, action,
        [&](const QString &name) { return !openDrawScreen() && groupNumber(name) > 0; }, &toOpen);
    if (choice == UnfinishedDraws::Choice::OpenDraw)
        drawGroup(groupNumber(toOpen.groupName), toOpen.alternate);
    return choice == UnfinishedDraws::Choice::GoAhead;
}

void MenuCommands::backupDatabase()
{
    BackupDialog dialog(m_services, m_window);
    dialog.load();
    dialog.exec();
}

QString MenuCommands::exportMaskQuestion()
{
    return QStringLiteral("导出的中签名单是否用于公示？\n"
                          "选“是”：身份证号只显示前4位和后4位（如 4201********0570）。\n"
                          "选“否”：导出完整身份证号，仅供内部存档使用。");
}

QString MenuCommands::exportGroupQuestion()
{
    return QStringLiteral("导出哪个组别的中签结果？");
}

QString MenuCommands::allGroupsChoice()
{
    return QStringLiteral("全部组别");
}

namespace {

// The public notice: always masked, one sheet per draw, not signed.
QList<ResultReport::Sheet> noticeSheets(const QList<WinnerRows::Group> &groups, const Globals &g, const QDateTime &now)
{
    QList<ResultReport::Sheet> sheets;
    for (const WinnerRows::Group &group : groups) {
        ResultReport::Sheet sheet;
        sheet.kind = g.DrawForm != 0 ? ResultReport::Kind::DataReport2 : ResultReport::Kind::DataReport1;
        sheet.drawTitle = g.DrawTitle;
        sheet.currentGroupName = group.groupName;
        sheet.printTime = now;
        sheet.rows = ResultExport::noticeRows(group);
        sheet.publicNotice = true;
        sheets.append(sheet);
    }
    return sheets;
}

// A million winners' rows take a while to free too: they go on a worker whichever way the command ends.
class FreedOnWorker
{
public:
    explicit FreedOnWorker(QList<WinnerRows::Group> &groups) : m_groups(groups) {}
    ~FreedOnWorker() { BackgroundWork::drop(std::move(m_groups)); }
    FreedOnWorker(const FreedOnWorker &) = delete;
    FreedOnWorker &operator=(const FreedOnWorker &) = delete;

private:
    QList<WinnerRows::Group> &m_groups;
};

} // namespace

void MenuCommands::exportResults()
{
    exportWinners(false);
}

void MenuCommands::exportPublicPage()
{
    exportWinners(true);
}

void MenuCommands::exportWinners(bool pageOnly)
{
    Dialogs &dialogs = *m_services.dialogs;
    const Globals g = globals();
    QStringList groupNames;
    for (int group = 1; group <= g.GroupType + 1 && group <= 3; ++group)
        groupNames.append(g.groupName(group));
    // Winners files, draw records and the written file can all run to a million rows: read and
    // written off the screen's thread, with the questions asked on it in between.
    QString error;
    QList<WinnerRows::Group> groups;
    const FreedOnWorker freed(groups);
    BackgroundWork::run(m_window, QStringLiteral("正在读取中签结果…"), [&](BackgroundWork::Progress &) {
        groups = WinnerRows::read(m_services.folder, groupNames, g.DrawForm != 0, &error);
    });
    if (!error.isEmpty()) {
        dialogs.error(m_window, error);
        return;
    }
    if (groups.isEmpty()) {
        dialogs.inform(m_window, QStringLiteral("还没有保存的中签结果，无法导出。"));
        return;
    }
    // One draw (a group or its alternates, as their winners files stand) or all of them.
    if (groups.size() > 1) {
        QStringList items{allGroupsChoice()};
        for (const WinnerRows::Group &group : std::as_const(groups))
            items.append(group.groupName);
        const int choice = dialogs.chooseItem(m_window, exportGroupQuestion(), items, 0);
        if (choice < 0 || choice >= items.size())
            return;
        if (choice > 0)
            BackgroundWork::replace(groups, QList<WinnerRows::Group>{groups.at(choice - 1)});
    }
    const QString chosen = dialogs.saveExportFileName(m_window);
    if (chosen.isEmpty())
        return;
    // A name ending in .html is the public page (公示网页), as .pdf is the notice.
    const bool page = pageOnly || PublicPage::isPagePath(chosen);
    const QString path = page ? PublicPage::withSuffix(chosen) : ResultExport::withSuffix(chosen);
    const bool notice = !page && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    // A notice and the page are always masked; the other files ask.
    const ResultExport::Ids ids = page || notice || dialogs.ask(m_window, exportMaskQuestion())
                                      ? ResultExport::Ids::Masked
                                      : ResultExport::Ids::Full;
    const QDateTime now = QDateTime::currentDateTime();
    bool written = false;
    qsizetype withoutBatch = 0;
    BackgroundWork::run(m_window, QStringLiteral("正在导出…"), [&](BackgroundWork::Progress &) {
        if (page) {
            written = PublicPage::write(path, PublicPage::gather(m_services.folder, g.DrawTitle, groups, now), &error);
            return;
        }
        withoutBatch = WinnerBatches::fill(m_services.folder, &groups);
        written = notice ? ResultReport::writePdf(noticeSheets(groups, g, now), path, &error)
                         : ResultExport::write(path, groups, ids, &error);
    });
    if (!written) {
        dialogs.error(m_window, error);
        return;
    }
    if (page) {
        dialogs.inform(m_window, QStringLiteral("公示网页已导出到“%1”。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    QString done = QStringLiteral("中签结果已导出到“%1”。").arg(QDir::toNativeSeparators(path));
    if (!notice && withoutBatch > 0)
        done += QStringLiteral("\n其中%1名在摇号记录中找不到所属批次，批次一栏为空。").arg(withoutBatch);
    if (dialogs.ask(m_window, done + QStringLiteral("\n\n是否打开文件所在的文件夹？"), Dialogs::Answer::No))
        dialogs.openFolder(m_window, QFileInfo(path).absolutePath());
}

void MenuCommands::exitSystem()
{
    // Ends the program at once: no window is asked to close first.
    QApplication::exit(0);
}
