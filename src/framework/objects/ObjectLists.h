#pragma once

// Registers the record lists with the window manager: the estate lists for DataClass 1-10,
// contacts (11) and companies (13). The makers already registered for other classes stay, and
// the rights on one record default to the database's answers while record editing has not
// registered its own. Called once by the program's start-up.
void RegisterObjectLists();
