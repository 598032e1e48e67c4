#include "UnfinishedSaves.h"

#include "Dialogs.h"
#include "ResultDatabase.h"
#include "SaveIntent.h"

namespace UnfinishedSaves {

bool settle(const AppServices &services, QWidget *parent)
{
    const ResultDatabase database(services.folder.databaseFile());
    bool settled = true;
    for (const SaveIntent::Outcome &outcome : SaveIntent::recoverAll(services.folder, database)) {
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
