#pragma once

#include <QString>

// The names of a draw record's events, and the moment format its discards carry: shared by the
// draw that writes the record and everything that reads it back.
namespace DrawEvents {

extern const QString Opened, CommitmentShown, NoticePrinted, NotaryNumbers, ParametersApplied, BatchStarted,
    BatchRevealed, BatchSaving, BatchSaved, BatchDiscarded, BatchGivenUp, SheetPrinted, Resumed, Closed;
// The discard's moment as the discard file and the record's "discardedAt" hold it.
extern const QString DiscardTimeFormat;

} // namespace DrawEvents
