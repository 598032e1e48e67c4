#include "AppFolderPrompt.h"
#include "Dialogs.h"
#include "InstalledAppFolder.h"
#include "LargeAllocations.h"
#include "MainWindow.h"
#include "RandomSource.h"
#include "Startup.h"
#include "Twips.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

int main(int argc, char *argv[])
{
    LargeAllocations::returnToSystemWhenFreed();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("公开摇号"));
    // A Chinese program for a Chinese audience: dates on the sheets and Qt's own
    // buttons read the same whatever language the machine is set to.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    QApplication::setFont(Twips::font(Twips::sansFamily(), 10.5));

    // The last folder used is remembered across runs, in the operator's own settings file.
    WidgetDialogs dialogs(WidgetDialogs::defaultSettingsFile());
    SystemRandomSource random;
    // Installed under /opt, the program keeps its data in a folder the operator chose.
    const std::optional<AppFolder> folder = AppFolderPrompt::choose(
        dialogs, QCoreApplication::applicationDirPath(), InstalledAppFolder::defaultSettingsPath(),
        [](const QString &start) {
            return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择程序文件夹"), start);
        });
    if (!folder)
        return 1;
    const AppServices services{*folder, &dialogs, &random};
    // The whole screen, even where no window manager honours the full-screen request.
    const std::unique_ptr<MainWindow> window = Startup::openMainWindow(services, [](MainWindow &shown) {
        shown.setGeometry(shown.screen()->geometry());
        shown.showFullScreen();
    });
    if (!window)
        return 1;
    return app.exec();
}
