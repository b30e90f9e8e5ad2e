// The reference books: reloading them into memory, deleting them from the database.
#include "core/data/Data.h"

#include "core/data/PublicLevels.h"
#include "core/data/References.h"

// Loads in a fixed order: the reference books, then the partner sites for the agency location,
// then the openness levels. It stops with false at the first Error. A missing levels instance is
// thrown, logged and reported as false.
bool TDM::ReloadReferences() {
    try {
        TReferenceList& refs = References();
        refs.LoadAll();
        if (refs.Error())
            return false;
        refs.LoadPartnerSites(GetAgencyLocationId());
        if (refs.Error())
            return false;
        TPublicLevelList* levels = TPublicLevelList::instance();
        if (!levels)
            throw EInvalidOperation(QStringLiteral("The openness levels are not created"));
        levels->Load(0);
        return !levels->Error();
    } catch (const Exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

void TDM::DeleteReferences() {
    write(QStringLiteral("EXECUTE PROCEDURE DELETE_REFERENCES"), false, [](fb::Query& q) {
        q.execute();
        return true;
    });
}
