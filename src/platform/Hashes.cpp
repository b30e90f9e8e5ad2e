#include "platform/Hashes.h"

#include "platform/Base64.h"
#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

THashContext::THashContext() = default;
THashContext::~THashContext() = default;

namespace {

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

int HashUpdate(THashContext* ctx, const char* bytes, qsizetype length) {
    if (!ctx)
        return HASH_NO_CONTEXT;
    if (!ctx->State)
        return HASH_NOT_INITIALISED;
    if (length > 0)
        ctx->State->addData(QByteArrayView(bytes, length));
    return HASH_OK;
}

int HashFinal(THashContext* ctx, QString& digest) {
    if (!ctx)
        return HASH_NO_CONTEXT;
    QCryptographicHash::Algorithm alg;
    if (!algorithmOf(ctx->Algorithm, alg))
        return HASH_UNSUPPORTED;
    if (!ctx->State)
        return HASH_NOT_INITIALISED;
    digest = QString::fromLatin1(ctx->State->result().toHex());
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

// RC2 lives in OpenSSL 3's legacy provider; a library context of our own keeps the
// legacy algorithms out of the rest of the process.
const EVP_CIPHER* rc2Cbc() {
    static const EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* lib = OSSL_LIB_CTX_new();
        if (!lib || !OSSL_PROVIDER_load(lib, "legacy") || !OSSL_PROVIDER_load(lib, "default"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(lib, "RC2-CBC", nullptr);
    }();
    return cipher;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The key is the first 128 bits of the pass phrase's SHA-1, the full 128 bits
// effective; the IV is zero, as CryptoAPI leaves it for a derived key.
QByteArray rc2CryptBytes(const QByteArray& input, const QByteArray& passPhrase, bool encrypt) {
    if (encrypt && input.size() >= kCryptBufferSize)
        throw EInvalidArgument(QStringLiteral("Текст для шифрования слишком длинный"));
    const EVP_CIPHER* cipher = rc2Cbc();
    if (!cipher)
        throw EInvalidOperation(QStringLiteral("Алгоритм RC2 недоступен"));
    const QByteArray key = QCryptographicHash::hash(passPhrase, QCryptographicHash::Sha1).left(16);
    const unsigned char iv[8] = {};

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    unsigned int keyBits = 128;
    QByteArray out(input.size() + 16, '\0');
    int len = 0, tail = 0;
    const int enc = encrypt ? 1 : 0;
    if (!ctx || !EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, enc) ||
        !EVP_CIPHER_CTX_set_key_length(ctx.get(), key.size()) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS, int(keyBits), nullptr) <= 0 ||
        !EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           iv, enc) ||
        !EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(input.constData()), int(input.size())) ||
        !EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail))
        throw EInvalidOperation(encrypt ? QStringLiteral("Ошибка шифрования RC2")
                                        : QStringLiteral("Ошибка расшифровки RC2"));
    out.truncate(len + tail);
    return out;
}

} // namespace

QString EncryptText(const QString& plainText, const QString& passPhrase) {
    try {
        const QByteArray cipher = rc2CryptBytes(Win1251::encode(plainText), Win1251::encode(passPhrase), true);
        return QString::fromLatin1(Base64::encodeMime(cipher));
    } catch (const std::exception& e) {
        ReportError(e);
        return QString();
    }
}

bool DecryptText(const QString& cipherText, const QString& passPhrase, QString& plainText) {
    try {
        const QByteArray cipher = Base64::decodeLenient(cipherText.toLatin1());
        if (cipher.isEmpty() || cipher.size() % 8 != 0)
            return false;
        plainText = Win1251::decode(rc2CryptBytes(cipher, Win1251::encode(passPhrase), false));
        return true;
    } catch (const std::exception&) {
        return false; // a wrong key or a text that was never encrypted
    }
}
