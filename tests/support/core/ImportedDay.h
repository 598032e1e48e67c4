#pragma once

#include "Globals.h"
#include "RecordedDraw.h"
#include "TempAppFolder.h"

#include <QString>

// A group's lists as an import stores them (the list files and the import
// record's lines), and the settings its draw screen reads: the start of a
// lottery day for the draw record and verifier tests.
namespace ImportedDay {

// The group every day uses.
inline QString group()
{
    return QStringLiteral("一居室");
}
// Applicant i: name, ID number, community.
QString applicantLine(int i);
// Writes the group's applicant list (and house list, when houses > 0) and records the store.
void importLists(const TempAppFolder &app, int applicants, int houses);
// Group 1 is the day's group.
Globals settings();
// The order of the hall on an opened draw: the commitment shown, then the notary's numbers
// (nothing when a resumed draw has them fixed already).
void fixNotaryNumbers(RecordedDraw &draw, const QString &numbers = QStringLiteral("7 3 9 1 4 6"));

} // namespace ImportedDay
