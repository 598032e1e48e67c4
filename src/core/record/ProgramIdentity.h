#pragma once

#include <QString>

// Which program made a draw: the SHA-256 of the running executable (and of lottery-verify beside
// it), to compare with the SHA256SUMS published with the bundle. A swapped executable then leaves a
// record that says so.
namespace ProgramIdentity {

// The program's version, as the build numbers it.
QString version();
// Lower-case hex SHA-256 of the running executable; empty when it cannot be read. Worked out once.
QString executableHash();
// The same of lottery-verify in the executable's folder; empty when there is none.
QString verifierHash();
// The first 16 hex digits in 4 groups of 4, for sheets and screens.
QString shortForm(const QString &hash);

} // namespace ProgramIdentity
