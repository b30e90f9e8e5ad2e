#pragma once

#include <QString>

// The desktop's handler of a link scheme ("dv://..."), registered for the current user the
// freedesktop way: a desktop entry in the user's applications folder that accepts
// x-scheme-handler/<scheme>, made the scheme's default in the user's mimeapps.list.

namespace platform {

enum class SchemeRegistration {
    Written,    // the entry and the default were written
    Existing,   // the scheme already had a handler (ours or another program's): nothing written
    NoFolder,   // the applications folder could not be made
    WriteError, // a file could not be written
};

// Registers the program unless the scheme has a handler already, whatever program that
// handler names. entryName is the desktop entry's file name without ".desktop".
SchemeRegistration RegisterUrlSchemeHandler(const QString& scheme, const QString& entryName,
                                            const QString& displayName, const QString& executablePath);

// The default handler's desktop entry that the user's mimeapps.list names for the
// scheme; empty when none.
QString UrlSchemeDefaultHandler(const QString& scheme);

// An argument of a desktop entry's Exec key, quoted and escaped by the desktop entry rules
// (also as the key's string value). Empty for a text that cannot stand there (line breaks).
QString DesktopExecArgument(const QString& argument);

} // namespace platform
