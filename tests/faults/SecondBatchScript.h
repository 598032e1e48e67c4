#pragma once

#include "Globals.h"
#include "RecordedDraw.h"

#include <QString>

// The draw both crash tests run, in the test and in the child that is killed:
// batch 1 of 4 drawn, revealed and saved, then batch 2 of 3 started, and
// revealed too when reveal is set. ok receives each step's outcome and decides
// what a failure does (a test assertion, or the child's exit code).
template <typename Check> void drawUpToSecondBatch(RecordedDraw &draw, Globals settings, bool reveal, const Check &ok)
{
    ok(draw.open(settings));
    ok(draw.showCommitment());
    ok(draw.setNotaryNumbers(QStringLiteral("3 1 4")));
    ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.save());
    draw.session().prepareNextBatch();
    ok(draw.applyParameters({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}));
    ok(draw.startDraw());
    if (reveal)
        ok(draw.revealDraw());
}
