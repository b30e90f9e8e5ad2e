#pragma once

#include <QByteArray>

// Base64 of RFC 4648 (standard alphabet, incomplete final groups filled with "="), in the
// MIME layout that the program's peers expect.
namespace Base64 {

// A CR LF after every 76 output characters, after the last full line as well.
QByteArray encodeMime(const QByteArray& bytes);
// Every character outside the alphabet is skipped, "=" included; a final group of one
// character gives nothing.
QByteArray decodeLenient(const QByteArray& text);

} // namespace Base64
