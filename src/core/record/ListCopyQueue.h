#pragma once

#include "AppFolder.h"

#include <QByteArray>
#include <QString>

#include <future>
#include <memory>

// The draw record's copies of the lists, written and synced one at a time on a
// thread of their own. Opening a draw screen on a list no import has copied (a
// million lines: 60 MB to write and sync) then does not wait for the disk; the
// copy is written while the operator reads the screen, and no batch starts before
// it is on the disk. One queue for the whole program, so two openings of the same
// list never write its copy at once; the program waits for the queue when it ends.
namespace ListCopyQueue {
// An empty text once the copy is on the disk (or was there already), else what failed.
using Done = std::shared_future<QString>;
// bytesOwner holds the bytes where the array does not own them (a mapped file) until written.
Done keep(const AppFolder &app, const QByteArray &bytes, const QString &fingerprint,
          std::shared_ptr<const void> bytesOwner = {});
// Where a store could neither clone nor copy a list's blocks for nothing, its copy is for now a
// second name of the list file itself (no second write while the operator waits). Queued here,
// every such copy is made a read-only file of its own, so that a list file changed in place
// later cannot change its copy with it. A copy whose bytes no longer match its name is left as
// it is, for the verifier to report.
Done separateShared(const AppFolder &app);
// Waits for every copy queued so far.
void waitAll();
} // namespace ListCopyQueue
