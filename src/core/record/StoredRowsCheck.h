#pragma once

#include "AppFolder.h"
#include "RecordReplayer.h"

#include <QList>
#include <QString>

// The recorded saves and discards against what the folder holds: each saved
// batch's rows in its group's winners file and in 中签结果表, each discarded
// batch's stamped rows in the group's discard file, in the recorded order.
namespace StoredRowsCheck {

// exact: the batches are every save and discard since the files were last emptied, so the
// files and the table must hold them from their first line on and nothing else.
// Returns false with *divergence naming the record line, the batch and the file.
bool check(const AppFolder &app, const QList<RecordReplayer::StoredBatch> &batches, bool exact, QString *divergence);

} // namespace StoredRowsCheck
