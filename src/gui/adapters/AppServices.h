#pragma once

#include "AppFolder.h"

class Dialogs;
class RandomSource;

// The outside world as the screens reach it: handed from the main window to
// every screen it opens, so tests can hand in a temporary folder and doubles.
struct AppServices
{
    AppFolder folder;
    Dialogs *dialogs = nullptr;
    RandomSource *random = nullptr;
};
