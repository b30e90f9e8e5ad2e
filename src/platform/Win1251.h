#pragma once

#include <QByteArray>
#include <QString>

// The one Windows-1251 codec of the program. Logs, ini files, import files and the
// server protocol are Windows-1251 text; inside the program all text is QString.
namespace Win1251 {

// Text to Windows-1251 bytes; a character the code page has no byte for becomes "?".
QByteArray encode(const QString& text);
// Windows-1251 bytes to text. The one byte the code page leaves undefined (0x98) comes
// back as U+0098, as Windows reads it, so that such a byte survives a round trip.
QString decode(const QByteArray& bytes);
QString decode(const char* bytes, qsizetype size);

// The byte of one character, or false when the code page has none.
bool encodeChar(QChar c, char& byte);

// Whether the database's Windows-1251 text columns take the character: one the code page
// has, other than NUL and the undefined 0x98, which the engine refuses to transliterate.
bool fitsColumn(QChar c);
bool fitsColumn(const QString& text);
// The text without the characters such a column does not take.
QString dropUnfit(const QString& text);
QChar decodeByte(unsigned char byte);

} // namespace Win1251
