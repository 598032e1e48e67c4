#pragma once

#include <QString>

class AppFolder;

// QKSJK: removes every imported list, every winners list and every row of the
// two result tables, ready for a new set of draws. The settings stay as they are.
namespace DatabaseClearing {

// Clears the application folder's data. On a failure it stops there and
// returns false with *problem saying what could not be cleared; the steps
// before it stay done.
bool clearDatabase(const AppFolder &folder, QString *problem);

} // namespace DatabaseClearing
