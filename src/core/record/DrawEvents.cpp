#include "DrawEvents.h"

const QString DrawEvents::Opened = QStringLiteral("opened");
// The commitment in full on the screen / on a printed 摇号公示单: the notary's numbers are taken only after one.
const QString DrawEvents::CommitmentShown = QStringLiteral("commitmentShown");
const QString DrawEvents::NoticePrinted = QStringLiteral("noticePrinted");
const QString DrawEvents::NotaryNumbers = QStringLiteral("notaryNumbers");
const QString DrawEvents::ParametersApplied = QStringLiteral("parametersApplied");
const QString DrawEvents::BatchStarted = QStringLiteral("batchStarted");
const QString DrawEvents::BatchRevealed = QStringLiteral("batchRevealed");
const QString DrawEvents::BatchSaving = QStringLiteral("batchSaving");
const QString DrawEvents::BatchSaved = QStringLiteral("batchSaved");
const QString DrawEvents::BatchDiscarded = QStringLiteral("batchDiscarded");
// A batch left open by a crash that can no longer be saved (its lists changed since, or the
// operator gave it up to import or clear): nothing of it was stored, its winners stay in the lists.
const QString DrawEvents::BatchGivenUp = QStringLiteral("batchGivenUp");
const QString DrawEvents::SheetPrinted = QStringLiteral("sheetPrinted");
const QString DrawEvents::Resumed = QStringLiteral("resumed");
const QString DrawEvents::Closed = QStringLiteral("closed");
const QString DrawEvents::DiscardTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
