// Runs a draw screen's session up to an unsaved batch and waits to be killed:
// drawkillhelper <folder> started|revealed. Prints the batch's rows (UTF-8, hex)
// once its record lines are on the disk.
#include "Globals.h"
#include "RecordedDraw.h"
#include "SecondBatchScript.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool reveal = std::strcmp(argv[2], "revealed") == 0;
    Globals settings;
    settings.MenuChoice = 1;
    settings.GroupName1 = QStringLiteral("一居室");
    settings.DrawTitle = QStringLiteral("经济适用住房");
    RecordedDraw draw(AppFolder(QString::fromLocal8Bit(argv[1])), DrawSession::Form::ApplicantsAndHouses);
    const auto ok = [](const DrawSession::Outcome &outcome) {
        if (!outcome.ok) {
            std::fprintf(stderr, "%s\n", outcome.message.toUtf8().constData());
            std::exit(3);
        }
    };
    drawUpToSecondBatch(draw, settings, reveal, ok);
    std::printf("%s\n", draw.session().resultText().toUtf8().toHex().constData());
    std::fflush(stdout);
    for (;;)
        ::pause();
}
