#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QCryptographicHash;

// Algorithm codes of the hash facade (FIPS 180).
enum : int {
    HASH_SHA1 = 269,
    HASH_SHA256 = 270,
    HASH_SHA384 = 271,
    HASH_SHA512 = 272,
};

// Result codes of the hash facade; it reports misuse by these and never raises.
enum : int {
    HASH_OK = 0,
    HASH_UNSUPPORTED = 1,
    HASH_NO_CONTEXT = 2,
    HASH_NOT_INITIALISED = 3,
};

// The chosen algorithm and its running state (made by HashInit, released by HashFinal).
struct THashContext {
    THashContext();
    ~THashContext();
    int Algorithm = 0;
    std::unique_ptr<QCryptographicHash> State;
};

int HashInit(THashContext* ctx, int algorithm);
int HashUpdate(THashContext* ctx, const char* bytes, qsizetype length);
// digest receives the lower-case hex digest (40, 64, 96 or 128 digits).
int HashFinal(THashContext* ctx, QString& digest);
// Hashes the Windows-1251 bytes of the text; the first non-zero code is the result.
int HashText(int algorithm, const QString& text, QString& digest);

// The password kept for the next start: RC2-CBC under a key derived from the SHA-1 of
// the pass phrase, block padding, MIME base64 (CR LF after every 76 characters).
// Both texts are taken as Windows-1251 bytes. Empty (and logged) on any failure.
QString EncryptText(const QString& plainText, const QString& passPhrase);
// The reverse of EncryptText; false (plainText untouched) when the text does not decrypt
// under the pass phrase.
bool DecryptText(const QString& cipherText, const QString& passPhrase, QString& plainText);
