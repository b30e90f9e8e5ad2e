#pragma once

#include <QString>

class QWidget;

// Opens a link text of a record with the desktop's browser. The text comes from the
// database, which others write too: only a web page (http or https; a bare "example.org"
// is read as http) is handed on, never a program, a local file or a script; anything else
// shows a warning over the owner. True when the link was handed to the desktop.
bool OpenWebLink(QWidget* owner, const QString& text);
