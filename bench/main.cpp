#include "Sections.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

// The large-list benchmark: every figure in one run, on one machine, so the
// comparisons inside a section are fair.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        return 2;
    }
    bool met = true;
    met = BenchSections::importLists(work.path()) && met;
    met = BenchSections::drawSession(work.path()) && met;
    met = BenchSections::drawScreenRolling(work.path()) && met;
    met = BenchSections::resultStore(work.path()) && met;
    std::printf("\n%s\n", met ? "all goals met" : "SOME GOALS MISSED");
    return met ? 0 : 1;
}
