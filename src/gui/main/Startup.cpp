#include "Startup.h"

#include "Dialogs.h"
#include "MainWindow.h"

namespace Startup {

std::unique_ptr<MainWindow> openMainWindow(const AppServices &services)
{
    auto window = std::make_unique<MainWindow>(services);
    QString error;
    if (!window->load(&error)) {
        if (services.dialogs)
            services.dialogs->error(nullptr, error + QStringLiteral("\n程序无法启动，请检查设置文件后重新启动。"));
        return nullptr;
    }
    return window;
}

} // namespace Startup
