#pragma once

#include "AppServices.h"

#include <memory>

class Frmqd;

// The program's start: create the main window and run its load step.
namespace Startup {

// The loaded main window, or null after telling the operator why it cannot start.
std::unique_ptr<Frmqd> openMainWindow(const AppServices &services);

} // namespace Startup
