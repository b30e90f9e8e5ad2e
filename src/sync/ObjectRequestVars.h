#pragma once

#include <QString>

// One group of tables handed to an engine of the client: what travels together, and how.
struct TObjectRequestVars {
    QString MainTables;   // ","-list of the main tables, in the order they are processed
    QString ChildTables;  // travel with each batch of main rows: OBJECT_CONTACT, OBJECT_TOGETHER
    QString DetailTables; // selected by the data classes of the main tables
    bool DeleteServerOnly = false; // upload: rows only on the server are deleted there
    bool Multilisting = false;     // download: other agencies' rows
    QString AgencyIds;             // download: ","-list of agencies that limit the request
    bool WithCommonRows = false;   // download by comparison: AGENCY_ID 0 counts as the agency's
    bool ByStamp = false;          // download: rows newer than the newest local stamp
    bool ChangesOnly = false;      // upload: only rows marked by LOCAL_CHANGE_TYPE
    int BatchSize = 0;             // upload: ids per request
    int AdvertType = 0;            // private adverts: 0..2
};

// "изменений" for an upload of changes only, else "данных".
QString SyncScopeWord(bool changesOnly);
