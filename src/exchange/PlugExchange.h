#pragma once

// Registers Excel output with the core: the grid exports and the template menu of the main
// window's services.
void PlugExchangeIntoCore();
