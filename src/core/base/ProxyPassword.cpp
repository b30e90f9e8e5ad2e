#include "core/base/ProxyPassword.h"

#include "platform/Hashes.h"

namespace {
// Marks the encrypted form: no Base64 text starts with it.
const QString kPrefix = QStringLiteral("RC2:");
} // namespace

QString EncodeProxyPassword(const QString& plain, const QString& key) {
    if (plain.isEmpty())
        return QString();
    const QString cipher = EncryptText(plain, key);
    // The cipher's own line breaks do not belong in a one-line setting.
    return cipher.isEmpty() ? QString() : kPrefix + QString(cipher).remove(u'\r').remove(u'\n');
}

QString DecodeProxyPassword(const QString& stored, const QString& key, bool* clear) {
    const bool encoded = stored.startsWith(kPrefix);
    if (clear)
        *clear = !encoded && !stored.isEmpty();
    if (!encoded)
        return stored;
    QString plain;
    // A key that changed (another disk) loses the password rather than showing the cipher.
    return DecryptText(stored.mid(kPrefix.size()), key, plain) ? plain : QString();
}
