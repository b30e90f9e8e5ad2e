/*
 * Computes SHA digests through QCryptographicHash behind a facade of integer codes, and encrypts
 * or decrypts short texts with RC2-CBC from an OpenSSL 3 library opened at run time. A
 * THashContext moves through HashInit, any number of HashUpdate calls, then HashFinal, which
 * releases the state, so a further update or final reports HASH_NOT_INITIALISED until the next
 * HashInit. HashText runs that sequence over a text's Windows-1251 bytes. EncryptText and
 * DecryptText share rc2CryptBytes, which derives the key from the pass phrase and drives one
 * OpenSSL cipher context per call.
 */
#include "platform/Hashes.h"

#include "platform/Base64.h"
#include "platform/Exceptions.h"
#include "platform/LateLibrary.h"
#include "platform/Win1251.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

// Defined here rather than in the header because the header only forward-declares
// QCryptographicHash, and the unique_ptr member can be destroyed only where that type is complete.
THashContext::THashContext() = default;
THashContext::~THashContext() = default;

namespace {

// Maps a facade code to Qt's algorithm; any other code returns false and leaves alg unchanged.
bool algorithmOf(int code, QCryptographicHash::Algorithm& alg) {
    switch (code) {
    case HASH_SHA1:
        alg = QCryptographicHash::Sha1;
        return true;
    case HASH_SHA256:
        alg = QCryptographicHash::Sha256;
        return true;
    case HASH_SHA384:
        alg = QCryptographicHash::Sha384;
        return true;
    case HASH_SHA512:
        alg = QCryptographicHash::Sha512;
        return true;
    default:
        return false;
    }
}

} // namespace

// Calling it again on a live context discards the unfinished digest and starts over with the new
// algorithm.
int HashInit(THashContext* ctx, int algorithm) {
    if (!ctx)
        return HASH_NO_CONTEXT;
    QCryptographicHash::Algorithm alg;
    if (!algorithmOf(algorithm, alg))
        return HASH_UNSUPPORTED;
    ctx->Algorithm = algorithm;
    ctx->State = std::make_unique<QCryptographicHash>(alg);
    return HASH_OK;
}

// A length of zero or less adds nothing and never reads bytes, so a null pointer is accepted then.
int HashUpdate(THashContext* ctx, const char* bytes, qsizetype length) {
    if (!ctx)
        return HASH_NO_CONTEXT;
    if (!ctx->State)
        return HASH_NOT_INITIALISED;
    if (length > 0)
        ctx->State->addData(QByteArrayView(bytes, length));
    return HASH_OK;
}

// The algorithm is checked before the state, so a context never passed to HashInit (Algorithm
// still 0) reports HASH_UNSUPPORTED rather than HASH_NOT_INITIALISED.
int HashFinal(THashContext* ctx, QString& digest) {
    if (!ctx)
        return HASH_NO_CONTEXT;
    QCryptographicHash::Algorithm alg;
    if (!algorithmOf(ctx->Algorithm, alg))
        return HASH_UNSUPPORTED;
    if (!ctx->State)
        return HASH_NOT_INITIALISED;
    // Two hex digits per byte: SHA-1's 20 bytes give 40 digits, SHA-512's 64 bytes give 128.
    digest = QString::fromLatin1(ctx->State->result().toHex());
    // Releasing the state makes a second HashFinal or a HashUpdate report HASH_NOT_INITIALISED.
    ctx->State.reset();
    return HASH_OK;
}

int HashText(int algorithm, const QString& text, QString& digest) {
    THashContext ctx;
    int rc = HashInit(&ctx, algorithm);
    if (rc != HASH_OK)
        return rc;
    const QByteArray bytes = Win1251::encode(text);
    rc = HashUpdate(&ctx, bytes.constData(), bytes.size());
    if (rc != HASH_OK)
        return rc;
    return HashFinal(&ctx, digest);
}

namespace {

// The plain text and its padding share one buffer of this size.
constexpr int kCryptBufferSize = 1024;

// The function pointer types come from the headers compiled against, so their major version must
// match the library opened by name below.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the cipher's library is opened as libcrypto.so.3");

// OpenSSL's routines of the cipher: the library is opened with the first password encrypted
// or read, not with the program.
struct TCryptoApi {
    decltype(&::OSSL_LIB_CTX_new) OSSL_LIB_CTX_new;
    decltype(&::OSSL_LIB_CTX_free) OSSL_LIB_CTX_free;
    decltype(&::OSSL_PROVIDER_load) OSSL_PROVIDER_load;
    decltype(&::EVP_CIPHER_fetch) EVP_CIPHER_fetch;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
    decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex;
    decltype(&::EVP_CIPHER_CTX_set_key_length) EVP_CIPHER_CTX_set_key_length;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl;
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate;
    decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex;
    // RC2 lives in OpenSSL 3's legacy provider; a library context of our own keeps the
    // legacy algorithms out of the rest of the process.
    const EVP_CIPHER* rc2Cbc = nullptr;
};

// The routines and the cipher; null with `failure` telling why.
const TCryptoApi* loadCrypto(QString& failure) {
    return LoadLateLibrary<TCryptoApi>(
        "libcrypto.so.3",
        [](TLateLibrary& library, TCryptoApi& api) {
            library.resolve(api.OSSL_LIB_CTX_new, "OSSL_LIB_CTX_new");
            library.resolve(api.OSSL_LIB_CTX_free, "OSSL_LIB_CTX_free");
            library.resolve(api.OSSL_PROVIDER_load, "OSSL_PROVIDER_load");
            library.resolve(api.EVP_CIPHER_fetch, "EVP_CIPHER_fetch");
            library.resolve(api.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new");
            library.resolve(api.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free");
            library.resolve(api.EVP_CipherInit_ex, "EVP_CipherInit_ex");
            library.resolve(api.EVP_CIPHER_CTX_set_key_length, "EVP_CIPHER_CTX_set_key_length");
            library.resolve(api.EVP_CIPHER_CTX_ctrl, "EVP_CIPHER_CTX_ctrl");
            library.resolve(api.EVP_CipherUpdate, "EVP_CipherUpdate");
            library.resolve(api.EVP_CipherFinal_ex, "EVP_CipherFinal_ex");
            // Every resolve records its failure in library.failure; if any routine is missing, no
            // library routine is called at all.
            if (!library.failure.isEmpty())
                return false;
            OSSL_LIB_CTX* lib = api.OSSL_LIB_CTX_new();
            // RC2-CBC is fetched only when the context exists and both providers loaded into it.
            if (lib && api.OSSL_PROVIDER_load(lib, "legacy") && api.OSSL_PROVIDER_load(lib, "default"))
                api.rc2Cbc = api.EVP_CIPHER_fetch(lib, "RC2-CBC", nullptr);
            // The context lives as long as the cipher fetched from it; without one it goes now.
            if (!api.rc2Cbc)
                api.OSSL_LIB_CTX_free(lib);
            return api.rc2Cbc != nullptr;
        },
        &failure);
}

// The key is the first 128 bits of the pass phrase's SHA-1, the full 128 bits
// effective; the IV is zero, as CryptoAPI leaves it for a derived key.
QByteArray rc2CryptBytes(const QByteArray& input, const QByteArray& passPhrase, bool encrypt) {
    // Only encryption is limited: 1023 input bytes are accepted and 1024 are refused; decryption
    // takes any length.
    if (encrypt && input.size() >= kCryptBufferSize)
        throw EInvalidArgument(QStringLiteral("Текст для шифрования слишком длинный"));
    QString failure;
    const TCryptoApi* crypto = loadCrypto(failure);
    // The loader's reason, when it gives one, is appended to the message.
    if (!crypto)
        throw EInvalidOperation(failure.isEmpty() ? QStringLiteral("Алгоритм RC2 недоступен")
                                                  : QStringLiteral("Алгоритм RC2 недоступен: ") + failure);
    const TCryptoApi& api = *crypto;
    // SHA-1 yields 20 bytes; the first 16 form a 128-bit key, matching keyBits below.
    const QByteArray key = QCryptographicHash::hash(passPhrase, QCryptographicHash::Sha1).left(16);
    const unsigned char iv[8] = {};

    // The context is freed on every exit, including each throw below.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(api.EVP_CIPHER_CTX_free)> ctx(api.EVP_CIPHER_CTX_new(),
                                                                           api.EVP_CIPHER_CTX_free);
    unsigned int keyBits = 128;
    // Padding adds at most one 8-byte block, so 16 spare bytes always suffice; for example 5 input
    // bytes encrypt to 8 and fit in the 21-byte buffer.
    QByteArray out(input.size() + 16, '\0');
    int len = 0, tail = 0;
    const int enc = encrypt ? 1 : 0;
    // The first init selects the cipher without a key so that the key length and effective bits
    // are set before the second init supplies key and IV; the chain stops at the first failing
    // step.
    if (!ctx || !api.EVP_CipherInit_ex(ctx.get(), api.rc2Cbc, nullptr, nullptr, nullptr, enc) ||
        !api.EVP_CIPHER_CTX_set_key_length(ctx.get(), key.size()) ||
        api.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, int(keyBits), nullptr) <= 0 ||
        !api.EVP_CipherInit_ex(ctx.get(), nullptr, nullptr,
                               reinterpret_cast<const unsigned char*>(key.constData()), iv, enc) ||
        !api.EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                              reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) ||
        !api.EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail))
        throw EInvalidOperation(encrypt ? QStringLiteral("Ошибка шифрования RC2")
                                        : QStringLiteral("Ошибка расшифровки RC2"));
    // Cuts the buffer to the bytes actually produced: for decryption, the plain text with its
    // padding removed.
    out.truncate(len + tail);
    return out;
}

} // namespace

QString EncryptText(const QString& plainText, const QString& passPhrase) {
    try {
        const QByteArray cipher =
            rc2CryptBytes(Win1251::encode(plainText), Win1251::encode(passPhrase), true);
        // MIME base64 is plain ASCII, so Latin-1 reads it unchanged.
        return QString::fromLatin1(Base64::encodeMime(cipher));
    } catch (const std::exception& e) {
        ReportError(e);
        return QString();
    }
}

bool DecryptText(const QString& cipherText, const QString& passPhrase, QString& plainText) {
    try {
        const QByteArray cipher = Base64::decodeLenient(cipherText.toLatin1());
        // Anything empty or not a whole number of 8-byte RC2 blocks is refused before the library
        // is opened; for example 12 decoded bytes return false.
        if (cipher.isEmpty() || cipher.size() % 8 != 0)
            return false;
        // plainText is assigned only after decryption succeeds; with a wrong key the padding check
        // in EVP_CipherFinal_ex usually fails and throws, which lands in the catch below.
        plainText = Win1251::decode(rc2CryptBytes(cipher, Win1251::encode(passPhrase), false));
        return true;
    } catch (const std::exception&) {
        return false; // a wrong key or a text that was never encrypted
    }
}
