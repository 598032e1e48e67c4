#pragma once

#include <QString>

class AppFolder;

// QKSJK: removes every imported list, every winners list and every row of the
// two result tables, ready for a new set of draws. The settings and the draw
// records stay as they are; the clearing itself is recorded first.
namespace DatabaseClearing {

// Clears the application folder's data. On a failure it stops there and
// returns false with *problem saying what could not be cleared; the steps
// before it stay done.
bool clearDatabase(const AppFolder &folder, QString *problem);

} // namespace DatabaseClearing
