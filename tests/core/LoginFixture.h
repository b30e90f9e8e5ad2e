/*
 * Builds the database rows and the decryption check shared by the login tests. sha1Hex gives the
 * stored form of a password, and UserRow gathers one DBUSER row whose defaults are an
 * unprivileged, unbound user of agency 1. insertAgency and insertUser write their rows through the
 * caller's transaction and never call commit, so callers commit once after inserting.
 * decryptLastKey reverses the stored LAST_KEY with OpenSSL, so a test can read the remembered
 * password back.
 */
#pragma once

// Users, agencies and the remembered password for the tests of the current user and the login.
#include "platform/Win1251.h"

#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QCryptographicHash>
#include <QString>

#include <openssl/evp.h>
#include <openssl/provider.h>

namespace logintest {

// Hashes the Windows-1251 bytes of the text, not its UTF-8 form, and returns the 40 lowercase hex
// digits of the SHA-1; insertUser stores PASS in this form.
inline QString sha1Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(Win1251::encode(text), QCryptographicHash::Sha1).toHex());
}

struct UserRow {
    int id = 0;
    QString login;
    QString password; // stored as its SHA-1; empty stores no PASS
    int agency = 1;
    int filial = 0;
    bool admin = false, boss = false, filialBoss = false, agent = false;
    bool localAccess = false, blocked = false, allowOwn = false;
    // The tests model a user bound to another computer as a non-zero skey with localAccess false,
    // as PETROV in agencyOfFive.
    int skey = 0;
    QString pbx;
};

// The name is built from the id, so each id gives a distinct name. The flag is written as 0 or 1.
inline void insertAgency(fb::Transaction& tr, int id, const QString& activityCodes = {}, int region = 0,
                         int city = 0, bool filialDivided = false) {
    fb::insertRow(tr, QStringLiteral("AGENCY"),
                  {{QStringLiteral("ID"), id},
                   {QStringLiteral("NAME"), QStringLiteral("Агентство %1").arg(id)},
                   {QStringLiteral("REGION_ID"), region},
                   {QStringLiteral("CITY_ID"), city},
                   {QStringLiteral("ACTIVITY_CODES"), activityCodes},
                   {QStringLiteral("IS_FILIAL_DIVIDED"), filialDivided ? 1 : 0}});
}

inline void insertUser(fb::Transaction& tr, const UserRow& u) {
    // NUM is derived as id + 100, so it differs from ID (user 1 gets NUM 101). An empty password
    // writes a null QVariant, which leaves PASS NULL. Each flag is written as 0 or 1.
    fb::insertRow(
        tr, QStringLiteral("DBUSER"),
        {{QStringLiteral("ID"), u.id},
         {QStringLiteral("NUM"), u.id + 100},
         {QStringLiteral("LOGIN"), u.login},
         {QStringLiteral("PASS"), u.password.isEmpty() ? QVariant() : QVariant(sha1Hex(u.password))},
         {QStringLiteral("NAME_AS"), QStringLiteral("Пользователь ") + u.login},
         {QStringLiteral("AGENCY_ID"), u.agency},
         {QStringLiteral("FILIAL_ID"), u.filial},
         {QStringLiteral("IS_ADMIN"), int(u.admin)},
         {QStringLiteral("IS_BOSS"), int(u.boss)},
         {QStringLiteral("IS_FILIAL_BOSS"), int(u.filialBoss)},
         {QStringLiteral("IS_AGENT"), int(u.agent)},
         {QStringLiteral("LOCAL_ACCESS"), int(u.localAccess)},
         {QStringLiteral("BLOCKED"), int(u.blocked)},
         {QStringLiteral("ALLOW_OWN"), int(u.allowOwn)},
         {QStringLiteral("SKEY"), u.skey},
         {QStringLiteral("PBX_ABONENT"), u.pbx}});
}

// Decrypts LAST_KEY the documented way, independently of the program's code: RC2-CBC,
// key = first 16 bytes of SHA-1(pass phrase in Windows-1251), zero IV, block padding,
// base64 with CR LF line breaks.
inline QString decryptLastKey(const QString& stored, const QString& passPhrase) {
    QByteArray b64 = stored.toLatin1();
    // The line breaks are taken out before decoding, so only base64 characters reach fromBase64.
    b64.replace("\r\n", "");
    const QByteArray cipher = QByteArray::fromBase64(b64);
    const QByteArray key =
        QCryptographicHash::hash(Win1251::encode(passPhrase), QCryptographicHash::Sha1).left(16);
    // A private library context keeps these providers out of the process-wide default. RC2 is
    // offered only by the legacy provider in OpenSSL 3. Explicitly loading a provider stops the
    // default one from loading on its own, so it is loaded here as well.
    OSSL_LIB_CTX* lib = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(lib, "legacy");
    OSSL_PROVIDER* def = OSSL_PROVIDER_load(lib, "default");
    EVP_CIPHER* rc2 = EVP_CIPHER_fetch(lib, "RC2-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const unsigned char iv[8] = {};
    // Decryption can write up to the input length plus one block, so the 16 spare bytes cover
    // RC2's 8-byte block.
    QByteArray plain(cipher.size() + 16, '\0');
    int len = 0, tail = 0;
    // The chain stops at the first failing step. The first init sets only the cipher, so the key
    // length can be fixed at 16 bytes before the second init supplies the key and the zero IV. A
    // wrong pass phrase usually shows up as bad padding in EVP_DecryptFinal_ex.
    const bool ok =
        rc2 && EVP_DecryptInit_ex(ctx, rc2, nullptr, nullptr, nullptr) &&
        EVP_CIPHER_CTX_set_key_length(ctx, 16) &&
        EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           iv) &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(cipher.constData()), int(cipher.size())) &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &tail);
    // Cleanup runs on both paths before ok is checked. The provider pointers are null if loading
    // failed, hence the checks.
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(rc2);
    if (legacy)
        OSSL_PROVIDER_unload(legacy);
    if (def)
        OSSL_PROVIDER_unload(def);
    OSSL_LIB_CTX_free(lib);
    if (!ok)
        return QStringLiteral("<does not decrypt>");
    // len + tail is the count written by update and final. Final has already removed the padding,
    // so truncating drops only unused space.
    plain.truncate(len + tail);
    return Win1251::decode(plain);
}

} // namespace logintest
