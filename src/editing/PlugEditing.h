#pragma once

// Registers record editing with the core and the object lists: the main window's undo of
// unpublished transfers and its messages, the lists' rights chooser, and the rights that the
// window manager asks before it opens an editor.
void PlugEditingIntoCore();
