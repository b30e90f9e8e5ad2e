#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The web page a link text names: a text without a scheme (any letter case) is read as http;
// only http and https with a host are pages. Invalid for anything else (a program, a local file,
// a script).
QUrl WebLinkUrl(const QString& text);

// Opens a link text of a record with the desktop's browser. The text comes from the
// database, which others write too: only a web page (WebLinkUrl) is handed on; anything else
// shows a warning over the owner. True when the link was handed to the desktop.
bool OpenWebLink(QWidget* owner, const QString& text);

// The "mailto:" URL of an e-mail address: the whole text is its path, so that no "?..." part can
// add headers or attachments. Invalid for an empty text.
QUrl MailLinkUrl(const QString& address);

// Opens a new message to the address with the desktop's mail program; false for no address.
bool OpenMailLink(const QString& address);

// Opens a file the program has just written with the desktop's program for it (through the
// opener when one is given). When nothing opens it the file stays where it is: the error log
// says so, and the user is told where the file is and may open its folder. True when opened.
bool OpenWrittenDocument(QWidget* owner, const QString& path, const QString& savedText,
                         const std::function<bool(const QUrl&)>& opener = {});
