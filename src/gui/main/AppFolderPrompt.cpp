#include "AppFolderPrompt.h"

#include "Dialogs.h"
#include "InstalledAppFolder.h"

#include <QDir>
#include <QFileInfo>

namespace AppFolderPrompt {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

std::optional<AppFolder> choose(Dialogs &dialogs, const QString &programFolder, const QString &settingsPath,
                                const FolderPicker &pickFolder)
{
    if (!InstalledAppFolder::needed(programFolder))
        return AppFolder(programFolder);

    QString error;
    const QString remembered = InstalledAppFolder::remembered(settingsPath);
    if (!remembered.isEmpty()) {
        if (QFileInfo(remembered).isDir()) {
            if (InstalledAppFolder::layOut(programFolder, remembered, &error))
                return AppFolder(remembered);
            dialogs.error(nullptr, error);
            return std::nullopt;
        }
        // A folder that has gone (a stick not plugged in) is never made again, empty, in its place.
        if (dialogs.ask(nullptr, QStringLiteral("上次使用的程序文件夹“%1”找不到了（U盘或移动硬盘没有接好？）。\n\n"
                                                "选“是”退出程序，接好后重新启动；选“否”改用另一个文件夹。")
                                     .arg(shown(remembered))))
            return std::nullopt;
    }

    const QString offered = InstalledAppFolder::defaultFolder();
    bool useOffered =
        dialogs.ask(nullptr, QStringLiteral("程序安装在“%1”，那里不能保存数据。摇号数据、设置和记录要保存在"
                                            "一个可写的程序文件夹中。\n\n使用文件夹“%2”吗？\n"
                                            "选“否”另选一个文件夹。")
                                 .arg(shown(programFolder), shown(offered)));
    for (;;) {
        const QString folder = useOffered ? offered : pickFolder(QFileInfo(offered).absolutePath());
        if (folder.isEmpty()) {
            dialogs.inform(nullptr, QStringLiteral("没有选择程序文件夹，程序退出。"));
            return std::nullopt;
        }
        const QString chosen = QFileInfo(folder).absoluteFilePath();
        if (QFileInfo(chosen) == QFileInfo(programFolder))
            error = QStringLiteral("程序文件夹不能是程序的安装位置“%1”").arg(shown(programFolder));
        else if (InstalledAppFolder::layOut(programFolder, chosen, &error)) {
            if (!InstalledAppFolder::remember(settingsPath, chosen, &error))
                dialogs.error(nullptr,
                              error + QStringLiteral("\n本次使用“%1”，下次启动时会再次询问。").arg(shown(chosen)));
            return AppFolder(chosen);
        }
        dialogs.error(nullptr, error + QStringLiteral("\n请另选一个文件夹。"));
        useOffered = false;
    }
}

} // namespace AppFolderPrompt
