#pragma once

// What record editing asks of the subsystems above it (maps, photos, cards, synchronisation).
// The program's start-up plugs the real ones in; each editor that needs one adds its member
// here, and an empty member answers as "nothing done".
struct TEditingServices {};

void SetEditingServices(TEditingServices services);
const TEditingServices& EditingServices();
