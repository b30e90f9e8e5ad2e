#pragma once

// Registers record editing with the core and the object lists: the main window's undo of
// unpublished transfers, its messages, the start-up reminders and the phone search, the lists'
// rights chooser, and the rights that the window manager asks before it opens an editor, and the
// editors of the kinds.
void PlugEditingIntoCore();
