// Saves batches of a group in a loop until its lists run low, for the kill
// test to cut off at random moments: savekillhelper <folder> <form 0|1|2> <seed>.
#include "ResultStore.h"
#include "SaveScenario.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const AppFolder folder(QString::fromLocal8Bit(argv[1]));
    const auto form = static_cast<SaveScenario::Form>(std::atoi(argv[2]));
    std::mt19937 random(unsigned(std::atoi(argv[3])));
    const SaveScenario scenario(folder, QStringLiteral("一居室"), 0, 0);
    const ResultStore store(folder);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        BatchRecord batch;
        QString error;
        if (!scenario.drawBatch(form, 3 + int(random() % 6), random, &batch, &error))
            return 3;
        if (batch.winners.size() < 3)
            return 0; // the lists ran low: the test seeds a fresh folder
        if (!store.save(batch, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 4;
        }
        std::printf("saved\n");
        std::fflush(stdout);
    }
}
