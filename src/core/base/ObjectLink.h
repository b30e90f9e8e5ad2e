#pragma once

#include "core/base/DataClasses.h"

#include <QString>

// "dv://flat.id=120000045": the text link of one record, pasted into mails and chats and
// opened by the program.
QString MakeObjectLink(DataClass dataClass, qint64 id);

// Reads object links. Every failure is an Exception with its own message.
class TDVLinkParser {
public:
    TDVLinkParser() = delete;

    // The first three characters are "dv:" in any letter case.
    static bool IsLink(const QString& text);
    // Data class and id of a link (both 0 first).
    static void Parse(const QString& text, DataClass& dataClass, qint64& id);
    // The text without "dv:", a leading "//" and one trailing "/".
    static QString StripScheme(const QString& text);
    static void ParseTarget(const QString& target, DataClass& dataClass, qint64& id);
    // The left part without its ".id" ending.
    static QString ExtractClassCode(const QString& leftPart);
};

// Makes the program at that path the desktop's handler of "dv" links for this user, unless
// the scheme has a handler already (whatever program it names). Raises Exception when the
// registration cannot be written.
void RegisterLinkHandler(const QString& executablePath);
