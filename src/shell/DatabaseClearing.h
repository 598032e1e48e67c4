#pragma once

class Frmqd;

// The menu command QKSJK: removes every imported list, every winners list and
// every row of the two result tables, ready for a new set of draws. The
// settings stay as they are.
namespace DatabaseClearing {

// Runs the command over the main window's application folder. On a failure it
// stops there, says what could not be cleared and returns false; the steps
// before it stay done.
bool run(Frmqd &main);

} // namespace DatabaseClearing
