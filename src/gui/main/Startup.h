#pragma once

#include "AppServices.h"

#include <functional>
#include <memory>

class MainWindow;

// The program's start: create the main window and run its load step.
namespace Startup {

// The loaded main window, or null after telling the operator why it cannot start.
// show, when given, puts the window up before saves cut off last time are settled,
// so that work is seen over it.
std::unique_ptr<MainWindow> openMainWindow(const AppServices &services,
                                           const std::function<void(MainWindow &)> &show = {});

} // namespace Startup
