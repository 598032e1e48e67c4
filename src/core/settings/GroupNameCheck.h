#pragma once

#include <QString>
#include <QStringList>

// A group name becomes part of the draw data and winners file names, so it
// must stay a plain file-name piece inside the data folder, and no two groups
// may come to share a file.
namespace GroupNameCheck {

// Empty when name can be part of a file name; otherwise what is wrong with it.
QString problem(const QString &name);

// The characters that cannot appear in a group name, for messages. "=" is
// among them because Parameter.ini cuts a value at its second "=".
QString forbiddenCharacters();

// The groups in use whose names would share files (the same name, also
// without regard to case): a message naming them, empty when none.
QString clash(const QStringList &names);

// How many groups a group type uses: 1, 2 or 3 (3 for a type outside 0..2, which shows every group).
int groupsInUse(int groupType);

} // namespace GroupNameCheck
