#pragma once

#include <QString>

// The proxy password of CONFIG PROXY/PASSWORD is kept encrypted with the program's text
// cipher under the computer's key (ProxyPasswordKey of the data module; the updater computes
// the same); an older installation kept it in the clear.

// The stored form of a password; empty stays empty.
QString EncodeProxyPassword(const QString& plain, const QString& key);
// The password of a stored text; clear is set when the text is an old clear value, which
// is answered as it stands.
QString DecodeProxyPassword(const QString& stored, const QString& key, bool* clear = nullptr);
