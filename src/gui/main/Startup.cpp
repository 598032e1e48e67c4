#include "Startup.h"

#include "Dialogs.h"
#include "MainWindow.h"
#include "UnfinishedSaves.h"

namespace Startup {

std::unique_ptr<MainWindow> openMainWindow(const AppServices &services, const std::function<void(MainWindow &)> &show)
{
    auto window = std::make_unique<MainWindow>(services);
    QString error;
    if (!window->load(&error)) {
        if (services.dialogs)
            services.dialogs->error(nullptr, error + QStringLiteral("\n程序无法启动，请检查设置文件后重新启动。"));
        return nullptr;
    }
    if (show)
        show(*window);
    // A save cut off last time is settled before anything reads the lists; each menu command
    // that reads them settles again, so one that cannot be settled now is not forgotten.
    UnfinishedSaves::settle(services, window.get());
    return window;
}

} // namespace Startup
