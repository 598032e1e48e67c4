#include "UnfinishedSaves.h"

#include "BackgroundWork.h"
#include "Dialogs.h"
#include "ListCopyQueue.h"
#include "ResultDatabase.h"
#include "SaveIntent.h"

namespace UnfinishedSaves {

bool settle(const AppServices &services, QWidget *parent)
{
    // Completing a save rewrites whole lists. The database's connections open on the thread that
    // runs the recovery, and close there.
    QList<SaveIntent::Outcome> outcomes;
    BackgroundWork::run(parent, QStringLiteral("正在处理上次未完成的保存…"), [&](BackgroundWork::Progress &) {
        outcomes = SaveIntent::recoverAll(services.folder, ResultDatabase(services.folder.databaseFile()));
    });
    // A list copy a store made as a second name of its list, and the program ended before it was
    // made a file of its own: it is done now, in the background.
    (void)ListCopyQueue::separateShared(services.folder);
    bool settled = true;
    for (const SaveIntent::Outcome &outcome : std::as_const(outcomes)) {
        const bool unresolved = outcome.kind == SaveIntent::Outcome::Kind::Unresolved;
        settled = settled && !unresolved;
        if (!services.dialogs)
            continue;
        if (unresolved)
            services.dialogs->error(parent, outcome.message);
        else
            services.dialogs->inform(parent, outcome.message);
    }
    return settled;
}

} // namespace UnfinishedSaves
