#pragma once

#include <QString>

// A group name becomes part of the draw data and winners file names, so it
// must stay a plain file-name piece inside the data folder.
namespace GroupNameCheck {

// Empty when name can be part of a file name; otherwise what is wrong with it.
QString problem(const QString &name);

// The characters that cannot appear in a group name, for messages.
QString forbiddenCharacters();

} // namespace GroupNameCheck
