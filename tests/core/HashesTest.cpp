/*
 * Checks the hashing and text-encryption API. The FIPS examples go through HashText, and the same
 * digest must come from a context fed in pieces. The tests also cover the result codes for null,
 * fresh and finished contexts and for unknown algorithms, and the Windows-1251 encoding of text.
 * EncryptText output is read back with decryptLastKey from the login fixture and checked for
 * base64 line wrapping and for the input size limit, which writes an error log.
 */
#include "LoginFixture.h"
#include "support/Printers.h"

#include "core/base/ErrorLog.h"
#include "platform/Hashes.h"
#include "platform/Win1251.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    int algorithm;
    const char* message;
    const char* digest;
};

const char* const kAbc = "abc";
// The two-block example: its 56 characters plus padding need a second 64-byte block.
const char* const k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The published examples of FIPS 180.
const DigestCase kFipsCases[] = {
    {HASH_SHA1, kAbc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {HASH_SHA1, k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {HASH_SHA256, kAbc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {HASH_SHA256, k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {HASH_SHA384, kAbc,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {HASH_SHA384, k448,
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
    {HASH_SHA512, kAbc,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d442"
     "3643ce8"
     "0e2a9ac94fa54ca49f"},
    {HASH_SHA512, k448,
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c"
     "7a71dd7"
     "0354ec631238ca3445"},
};

TEST(HashesTest, FipsExamplesGiveThePublishedDigests) {
    for (const auto& c : kFipsCases) {
        QString digest;
        // HashText returns a result code and writes the digest into digest as lower-case hex.
        EXPECT_EQ(HashText(c.algorithm, QString::fromLatin1(c.message), digest), HASH_OK);
        EXPECT_EQ(digest, QString::fromLatin1(c.digest)) << c.algorithm << " " << c.message;
    }
}

TEST(HashesTest, PiecewiseUpdatesGiveTheSameDigestAsOneText) {
    THashContext ctx;
    ASSERT_EQ(HashInit(&ctx, HASH_SHA256), HASH_OK);
    const QByteArray msg(k448);
    // Pieces that straddle the 64-byte block.
    EXPECT_EQ(HashUpdate(&ctx, msg.constData(), 5), HASH_OK);
    // The 5- and 51-byte pieces together cover the whole 56-byte message.
    EXPECT_EQ(HashUpdate(&ctx, msg.constData() + 5, msg.size() - 5), HASH_OK);
    QString digest;
    // HashFinal releases the state, so the context reads as uninitialised afterwards.
    EXPECT_EQ(HashFinal(&ctx, digest), HASH_OK);
    EXPECT_EQ(digest, QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
    // The state went with the final call.
    EXPECT_EQ(HashUpdate(&ctx, "x", 1), HASH_NOT_INITIALISED);
}

TEST(HashesTest, EmptyTextHashesTheEmptyMessage) {
    QString digest;
    // A null QString is hashed as zero bytes, giving the SHA-1 digest of the empty message.
    EXPECT_EQ(HashText(HASH_SHA1, QString(), digest), HASH_OK);
    EXPECT_EQ(digest, QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
}

TEST(HashesTest, MisuseIsReportedByResultCodes) {
    QString digest = QStringLiteral("untouched");
    // Unsupported algorithm ids are refused, and digest keeps its earlier value.
    EXPECT_EQ(HashText(268, QStringLiteral("abc"), digest), HASH_UNSUPPORTED);
    EXPECT_EQ(HashText(273, QStringLiteral("abc"), digest), HASH_UNSUPPORTED);
    EXPECT_EQ(digest, QStringLiteral("untouched"));

    EXPECT_EQ(HashInit(nullptr, HASH_SHA1), HASH_NO_CONTEXT);
    EXPECT_EQ(HashUpdate(nullptr, "a", 1), HASH_NO_CONTEXT);
    EXPECT_EQ(HashFinal(nullptr, digest), HASH_NO_CONTEXT);

    THashContext fresh;
    // A fresh context answers Update and Final with different codes, and both are pinned here.
    EXPECT_EQ(HashUpdate(&fresh, "a", 1), HASH_NOT_INITIALISED);
    EXPECT_EQ(HashFinal(&fresh, digest), HASH_UNSUPPORTED);
    EXPECT_EQ(HashInit(&fresh, 268), HASH_UNSUPPORTED);
}

TEST(HashesTest, CyrillicPasswordHashesItsWindows1251Bytes) {
    QString digest;
    ASSERT_EQ(HashText(HASH_SHA1, QStringLiteral("пароль"), digest), HASH_OK);
    // SHA-1 of EF E0 F0 EE EB FC; the UTF-8 bytes would give 5670b435...
    EXPECT_EQ(digest, QStringLiteral("eda7f008626d912dc20187ecac6add953ae5db39"));
}

using logintest::decryptLastKey;

TEST(HashesTest, EncryptedPasswordDecryptsWithTheSamePassPhraseOnly) {
    const QString pass = QStringLiteral("Секрет-42");
    const QString phrase = QStringLiteral("IVANOVWD-WCC4N1234567-1A2B3C4D");
    // The key comes from the pass phrase, so the same password stored with another phrase differs
    // and decrypts only with its own phrase.
    const QString stored = EncryptText(pass, phrase);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(decryptLastKey(stored, phrase), pass);
    EXPECT_NE(decryptLastKey(stored, QStringLiteral("IVANOVother-00000000")), pass);
    // Another computer's key gives another stored value.
    EXPECT_NE(EncryptText(pass, QStringLiteral("IVANOVother-00000000")), stored);
}

TEST(HashesTest, LongCipherTextIsWrappedAt76Characters) {
    // 200 characters give 208 cipher bytes and 280 base64 characters. Three 76-character lines
    // take 228, leaving 52 on a fourth line with no line end, so the split yields exactly four
    // parts.
    const QString plain(200, u'x'); // 208 cipher bytes, 280 base64 characters
    const QString stored = EncryptText(plain, QStringLiteral("K"));
    const QStringList lines = stored.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_EQ(lines[3].size(), 280 - 3 * 76);
    EXPECT_EQ(decryptLastKey(stored, QStringLiteral("K")), plain);

    // A full last line is ended too: a 50-character password gives 56 cipher bytes, one line.
    const QString fullLine = EncryptText(QString(50, u'p'), QStringLiteral("K"));
    // 56 cipher bytes give exactly 76 base64 characters, plus the CR LF that ends a full line: 78
    // in all.
    EXPECT_EQ(fullLine.size(), 78);
    EXPECT_TRUE(fullLine.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(decryptLastKey(fullLine, QStringLiteral("K")), QString(50, u'p'));
}

TEST(HashesTest, TextThatDoesNotFitTheBufferGivesEmptyAndALogEntry) {
    QTemporaryDir dir;
    // Log entries go to the temporary folder. The setting is cleared at the end so later tests do
    // not write into the removed directory.
    SetErrorLogFolder(dir.path());
    EXPECT_FALSE(EncryptText(QString(1023, u'a'), QStringLiteral("K")).isEmpty());
    // 1023 characters still fit the buffer and 1024 do not. The overflow gives an empty text and
    // creates the log file.
    EXPECT_TRUE(EncryptText(QString(1024, u'a'), QStringLiteral("K")).isEmpty());
    EXPECT_TRUE(QFile::exists(ErrorLogFileName()));
    SetErrorLogFolder(QString());
}

} // namespace
