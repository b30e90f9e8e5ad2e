#pragma once

// The main window's program-wide selectors, read by the list views and the record counts;
// the values are those of the buttons selected when the main window opens.
struct TViewSelectors {
    int OwnerMode = 0;     // 0 agency, 1 filial, 2 mine, 3 multi-listing
    int ProcessedMode = 1; // private adverts: 0 not processed, 1 processed, 2 archive
    int AdvertType = 0;    // private adverts: 0 owners, 1 intermediaries, 2 agencies
};

TViewSelectors& ViewSelectors();
