#pragma once

#include "AppServices.h"

class QWidget;

// Saves and imports cut off by a crash, completed or rolled back before the
// program shows or changes any list, and the operator told which happened.
namespace UnfinishedSaves {

// False when one could not be settled: nothing may then read or change the lists.
// The work runs off the screen's thread, shown over parent's window when it is up.
bool settle(const AppServices &services, QWidget *parent);

} // namespace UnfinishedSaves
