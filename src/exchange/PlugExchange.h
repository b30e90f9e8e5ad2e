#pragma once

// Fills the core's services of Excel output and import.
void PlugExchangeIntoCore();
