#pragma once

#include <functional>

// What the core asks of the window manager, which stands above it: closing every managed
// window before the database is backed up or replaced. The window manager plugs itself in
// while it exists.
using CloseAllFormsHook = std::function<bool()>;
void SetFormManagerCloseAll(CloseAllFormsHook hook);

// Whether every managed window closed (false when one refused); true without a window manager.
bool FormManagerCloseAll();
