/*
 * Hands the main window over only once its load step has succeeded; after a failure the window is
 * destroyed on return.
 */
#include "Startup.h"

#include "Dialogs.h"
#include "Frmqd.h"

namespace Startup {

std::unique_ptr<Frmqd> openMainWindow(const AppServices &services)
{
    auto window = std::make_unique<Frmqd>(services);
    QString error;
    if (!window->load(&error)) {
        if (services.dialogs)
            services.dialogs->error(nullptr, error + QStringLiteral("\n程序无法启动，请检查设置文件后重新启动。"));
        return nullptr;
    }
    return window;
}

} // namespace Startup
