#pragma once

#include "AppServices.h"

#include <memory>

class MainWindow;

// The program's start: create the main window and run its load step.
namespace Startup {

// The loaded main window, or null after telling the operator why it cannot start.
std::unique_ptr<MainWindow> openMainWindow(const AppServices &services);

} // namespace Startup
