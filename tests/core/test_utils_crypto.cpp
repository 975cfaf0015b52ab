/*
 * Checks the text encoding used for secrets from the inside out, then the key settings, digests
 * and uid helpers next to it. The block layer is compared with a published AES vector and opened
 * with a raw OpenSSL call, so its padding is checked independently of its own decryption. The
 * MyEncode tests build on that: inserted random characters, the AES blocks and two Base64 layers
 * are undone one by one. Those tests need the global LbRijndael to be set up before they run, as
 * it holds the application key.
 */
#include "Exceptions.h"
#include "OrvelUtils.h"
#include "ReleaseBuild.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <openssl/evp.h>

using namespace zelvo;

namespace {

// The bytes 00 to 1f make the 32-byte key of the FIPS-197 example. RawEcb uses the same key, so it
// can open and forge blocks for the functions under test.
const QByteArray kFipsKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Plain AES-256-ECB without any padding, to look inside the block layer.
QByteArray RawEcb(const QByteArray& AIn, bool AEncrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr,
                      reinterpret_cast<const unsigned char*>(kFipsKey.constData()), nullptr,
                      AEncrypt ? 1 : 0);
    // With padding off OpenSSL neither removes nor checks a tail, so the count byte stays visible.
    // The input must then be whole 16-byte blocks; the update call returns them completely, and no
    // final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(AIn.size(), '\0');
    int len = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                     reinterpret_cast<const unsigned char*>(AIn.constData()), static_cast<int>(AIn.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Passes only for an Exception with exactly this message. A call that returns normally is recorded
// as a failure without stopping the test, so the cases after it still run.
void ExpectFormatError(const std::function<void()>& ACall, const char* AWhat)
{
    try {
        ACall();
        ADD_FAILURE() << "no error for " << AWhat;
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Decode:Invalid code format.")) << AWhat;
    }
}

TEST(UtilsAesBlocks, KnownAnswerOfTheCipher)
{
    // FIPS-197 appendix C.3: the first block is plain AES-256.
    const QByteArray cipher =
        AesEncryptBlocks(QByteArray::fromHex("00112233445566778899aabbccddeeff"), kFipsKey);
    // A full 16-byte input is followed by a second block that holds no data and the count 0, hence
    // 32 bytes.
    ASSERT_EQ(cipher.size(), 32);
    EXPECT_EQ(cipher.left(16).toHex(), QByteArray("8ea2b7ca516745bfeafc49904b496089"));
}

TEST(UtilsAesBlocks, LastBlockHoldsTheRestAndItsCount)
{
    // The lengths lie on both sides of the block boundaries: 15 bytes fit into one block with
    // their count, 16 need two, and 33 need three.
    for (int n : {0, 1, 15, 16, 17, 31, 32, 33}) {
        const QByteArray data(n, 'x');
        const QByteArray cipher = AesEncryptBlocks(data, kFipsKey);
        ASSERT_EQ(cipher.size(), (n / 16 + 1) * 16) << n;
        const QByteArray plain = RawEcb(cipher, false);
        const QByteArray last = plain.right(16);
        EXPECT_EQ(static_cast<int>(last[15]), n % 16) << n;
        // Between the rest and the count byte there are zeros. For n = 17 the last block is one x,
        // 14 zeros and the count 1; for n = 15 the gap is empty.
        EXPECT_EQ(last.mid(n % 16, 15 - n % 16), QByteArray(15 - n % 16, '\0')) << n;
        EXPECT_EQ(plain.left(n), data) << n;
        EXPECT_EQ(AesDecryptBlocks(cipher, kFipsKey), data) << n;
    }
}

TEST(UtilsAesBlocks, MalformedCiphertextIsAFormatError)
{
    const QByteArray good = AesEncryptBlocks(QByteArray("abc"), kFipsKey);
    ExpectFormatError([&] { AesDecryptBlocks(QByteArray(), kFipsKey); }, "no block");
    ExpectFormatError([&] { AesDecryptBlocks(good.left(15), kFipsKey); }, "partial block");
    // A rest is at most 15 bytes, so a count of 16 is out of range. AesEncryptBlocks cannot
    // produce such a block, therefore it is built with RawEcb.
    QByteArray badCount(16, '\0');
    badCount[15] = 16;
    ExpectFormatError([&] { AesDecryptBlocks(RawEcb(badCount, true), kFipsKey); }, "count 16");
}

TEST(UtilsMyEncode, RoundTrips)
{
    // Byte 0 is left out; the other 255 byte values go through AnsiDecode into one text, so the
    // round trip covers the whole ANSI range.
    QString ansiAll;
    for (int c = 1; c < 256; ++c)
        ansiAll += AnsiDecode(QByteArray(1, static_cast<char>(c)));
    // Lengths 13 and 14 fill the scrambled text to 15 and 16 bytes.
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QString(7, u'b'),
        QString(8, u'c'),
        QString(13, u'd'),
        QString(14, u'e'),
        QString(15, u'f'),
        QString(16, u'g'),
        QString(17, u'h'),
        QStringLiteral("Gr\u00fc\u00dfe f\u00fcr 5 \u20ac|pass'word\""),
        QStringLiteral("line1\r\nline2"),
        QString(500, u'z'),
        ansiAll,
    };
    // Characters are inserted after the 1st, 8th and 15th character and so on: 7 characters become
    // 8 bytes, 8 become 10, 13 become 15 and 14 become 16. The last step crosses a block boundary.
    for (const QString& t : texts) {
        for (bool returns : {false, true})
            EXPECT_EQ(MyDecode(MyEncode(t, returns)), t) << t.size() << " chars, returns " << returns;
    }
}

TEST(UtilsMyEncode, EveryEncodingDiffers)
{
    // One random character per seven: a text of six would give the same encoding once in 250.
    const QString t = QStringLiteral("a secret of some length");
    // This text has 23 characters and so gets four inserted ones, which makes an accidental match
    // practically impossible.
    EXPECT_NE(MyEncode(t), MyEncode(t));
}

TEST(UtilsMyEncode, LineBreaksOnlyOnRequest)
{
    const QString t(300, u'q');
    const QString flat = MyEncode(t, false);
    EXPECT_FALSE(flat.contains(u'\r') || flat.contains(u'\n'));
    // The flat form must exceed one line of 76 characters, otherwise the missing line breaks would
    // prove nothing.
    EXPECT_GT(flat.size(), 76);

    const QString lines = MyEncode(t, true);
    const QStringList parts = lines.split(QStringLiteral("\r\n"));
    ASSERT_GT(parts.size(), 1);
    // The last line is left out because it holds the remainder and may be shorter.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        EXPECT_EQ(parts[i].size(), 76);
    EXPECT_FALSE(lines.endsWith(u'\n'));
}

// A peer decodes with the same steps: Base64 of Base64 of the blocks, one
// inserted character after the 1st, 8th, 15th ... character.
TEST(UtilsMyEncode, LayersAsAPeerReadsThem)
{
    const QString t = QStringLiteral("ABCDEFGHIJKLMNOPQ"); // 17 characters: 3 inserted
    const QByteArray inner = QByteArray::fromBase64(MyEncode(t).toLatin1());
    // The inner layer is decoded strictly, so a stray character or line break there makes the
    // result false instead of being skipped.
    const auto cipher = QByteArray::fromBase64Encoding(inner, QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(cipher);
    ASSERT_TRUE(LbRijndael);
    const QByteArray scrambled = AesDecryptBlocks(*cipher, LbRijndael->Key);
    ASSERT_EQ(scrambled.size(), 20);
    QByteArray kept;
    for (int i = 0; i < scrambled.size(); ++i) {
        // Counted from 0, the inserted characters sit at positions 1, 9 and 17 of the 20 bytes,
        // which leaves the 17 characters of the text.
        if (i % 8 == 1) {
            // The cast to unsigned matters where char is signed: codes above 127 would otherwise
            // be negative and fail the range check.
            const int code = static_cast<unsigned char>(scrambled[i]);
            EXPECT_TRUE(code >= 1 && code <= 250) << code;
        } else {
            kept += scrambled[i];
        }
    }
    EXPECT_EQ(kept, QByteArray("ABCDEFGHIJKLMNOPQ"));
}

TEST(UtilsMyDecode, RejectsWhatIsNoEncoding)
{
    const QString good = MyEncode(QStringLiteral("hello"));
    // The outer layer of this text decodes, but the asterisk breaks the inner one. The next text
    // passes both layers and fails at the cipher, since 15 bytes are no whole block.
    const QString notBase64Inside = QString::fromLatin1(QByteArray("not*base64!").toBase64());
    const QString oddBlocks = QString::fromLatin1(QByteArray(15, 'x').toBase64().toBase64());
    for (const QString& bad : {QString(), QStringLiteral("abc"), notBase64Inside, oddBlocks})
        ExpectFormatError([&] { MyDecode(bad); }, qPrintable(bad));
    // Characters outside the Base64 alphabet in the outer layer are skipped.
    QString spread = good;
    spread.insert(10, QStringLiteral("\r\n \t"));
    EXPECT_EQ(MyDecode(spread), QStringLiteral("hello"));
}

TEST(UtilsSecrets, KeyFromTheSetting)
{
    const QString hex = QStringLiteral("00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff");
    // The 64 digits are read as 32 bytes in either case, and toHex writes lower case, so the
    // setting is lowered for the comparison.
    EXPECT_EQ(AppKeyFromSetting(hex).toHex(), hex.toLower().toLatin1());
    const QByteArray hashed = AppKeyFromSetting(QStringLiteral("some pass phrase"));
    EXPECT_EQ(hashed.size(), 32);
    EXPECT_NE(hashed, AppKeyFromSetting(QStringLiteral("some pass phrasE")));
    // Only exactly 64 hexadecimal digits are taken as the key itself.
    for (const QString& text :
         {hex.left(63), hex + u'0', hex.left(63) + u'g', hex.left(63) + u' ', QString()})
        EXPECT_EQ(AppKeyFromSetting(text),
                  QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256))
            << qPrintable(text);
    ASSERT_TRUE(LbRijndael);
    EXPECT_EQ(LbRijndael->Key.size(), 32);
}

// A development build lets the environment replace each secret; a release build never does.
TEST(UtilsSecrets, EnvironmentReplacesTheBuildValueInDevelopmentBuildsOnly)
{
    const struct
    {
        const char* Name;
        QString (*Read)();
    } secrets[] = {{"ZELVO_APP_KEY", GetAppKeySetting},
                   {"ZELVO_SYS_PASSPHRASE", GetSysPassPhrase},
                   {"ZELVO_RELEASE_PUBKEY", GetReleasePubKey}};
    for (const auto& secret : secrets) {
        SCOPED_TRACE(secret.Name);
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. The restore below relies on this difference.
        const QByteArray saved = qgetenv(secret.Name);
        // The variable is removed first so that the first Read gives the built-in value. The
        // getters look at the environment on each call, otherwise the second Read would not see
        // the change.
        qunsetenv(secret.Name);
        const QString built = secret.Read();
        EXPECT_FALSE(built.isEmpty());
        qputenv(secret.Name, "from-the-environment");
        EXPECT_EQ(secret.Read(), IsReleaseBuild() ? built : QStringLiteral("from-the-environment"));
        if (saved.isNull())
            qunsetenv(secret.Name);
        else
            qputenv(secret.Name, saved);
    }
}

TEST(UtilsDigests, MD5OfAsciiBytes)
{
    EXPECT_EQ(MD5(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(MD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Characters outside ASCII are hashed as a question mark, so different texts can share a
    // digest.
    EXPECT_EQ(MD5(QStringLiteral("pa\u00dfw\u20acrd")), MD5(QStringLiteral("pa?w?rd")));
}

TEST(UtilsIdentifiers, UidForms)
{
    const QString uid = GetUid();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
            .match(uid)
            .hasMatch())
        << qPrintable(uid);
    EXPECT_NE(GetUid(), uid);

    const QUuid guid(0x01234567, 0x89ab, 0xcdef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef);
    const QString braced = MyGUIDToString(guid);
    EXPECT_EQ(braced, QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"));

    EXPECT_TRUE(IsUid(uid));
    EXPECT_TRUE(IsUid(braced));
    // The separators are optional and may be underscores, but there must be 32 hexadecimal digits:
    // 31 digits or a final g are refused.
    EXPECT_TRUE(IsUid(QStringLiteral("0123456789abcdef0123456789ABCDEF")));
    EXPECT_TRUE(IsUid(QStringLiteral("01234567_89ab_cdef_0123_456789abcdef")));
    EXPECT_FALSE(IsUid(QStringLiteral("0123456789abcdef0123456789abcde")));
    EXPECT_FALSE(IsUid(QStringLiteral("0123456789abcdef0123456789abcdeg")));
    EXPECT_FALSE(IsUid(QString()));
    // StringToUidString lowers the letters and keeps the braces.
    EXPECT_EQ(StringToUidString(braced), braced.toLower());
}

// Uids arrive in server replies: characters beyond ASCII, Latin-1 letters among them, are never
// hexadecimal digits, whatever their low byte.
TEST(UtilsIdentifiers, UidsHoldOnlyAsciiHexDigits)
{
    // With 31 digits here, the one added character alone decides the result.
    const QString base = QStringLiteral("0123456789abcdef0123456789abcde");
    // Some of these would pass if cut to their low byte: U+0141 and U+FF41 end in 41, the code of
    // A, and U+0661 ends in 61, the code of a.
    for (const char16_t c :
         {u'\u00e9', u'\u00ff', u'\u00aa', u'\u00c1', u'\u0141', u'\u0661', u'\uff41', u'\uff10'}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_FALSE(IsUid(base + QChar(c)));
        EXPECT_FALSE(IsUid(QChar(c) + base));
    }
    EXPECT_TRUE(IsUid(base + QLatin1Char('F')));
}

} // namespace
