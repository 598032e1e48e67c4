#pragma once

#include <QString>

// The sections of the large-list benchmark. Each prints its own figures and
// returns false when a goal is missed; work is the scratch folder of the run.
namespace BenchSections {

bool importLists(const QString &work);
bool drawSession(const QString &work);
bool drawScreenRolling(const QString &work);
bool resultStore(const QString &work);

} // namespace BenchSections
