#pragma once

// Registers Excel output with the core: the grid exports of the main window's services.
void PlugExchangeIntoCore();
