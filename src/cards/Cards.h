#pragma once

// Plugs the cards into the window manager: the card windows, the card documents and the
// record of shown cards. Makers set before are kept for what the cards do not make.
void RegisterCards();
