// The block cipher without OpenSSL's provider machinery: the first cipher fetched through EVP loads
// the configuration and builds the provider's method tables, about 3 ms and 2 MB at every start-up
// for a few blocks of settings text. The low-level functions, deprecated in OpenSSL 3, run the same
// AES code.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Exceptions.h"
#include "OnDemandLibrary.h"
#include "OrvelUtils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <openssl/aes.h>
#include <openssl/crypto.h>

namespace zelvo {

// Null until InitOrvelUtils sets it and again after FinalizeOrvelUtils; MyEncode and MyDecode work
// only in between.
TLbRijndael* LbRijndael = nullptr;

namespace {

constexpr int kBlock = 16;

// From libcrypto, loaded at the first block (TOnDemandLibrary) rather than with the program.
struct TAesLibrary
{
    // decltype takes just the signatures from the OpenSSL headers and makes no link-time reference
    // to the functions, so the library can be loaded later.
    decltype(&AES_set_encrypt_key) set_encrypt_key;
    decltype(&AES_set_decrypt_key) set_decrypt_key;
    decltype(&AES_encrypt) encrypt;
    decltype(&AES_decrypt) decrypt;
    decltype(&OPENSSL_cleanse) cleanse;
};

// Each exported name must belong to the function whose signature the field has, or the call would
// go out with wrong arguments.
const TAesLibrary& Aes()
{
    return OnDemandTable<TAesLibrary>(SystemLibrary("libcrypto.so.3", "libcrypto-3-x64.dll"),
                                      [](const TOnDemandLibrary& crypto, TAesLibrary& aes) {
                                          crypto.Bind(aes.set_encrypt_key, "AES_set_encrypt_key");
                                          crypto.Bind(aes.set_decrypt_key, "AES_set_decrypt_key");
                                          crypto.Bind(aes.encrypt, "AES_encrypt");
                                          crypto.Bind(aes.decrypt, "AES_decrypt");
                                          crypto.Bind(aes.cleanse, "OPENSSL_cleanse");
                                      });
}

const QString& FormatError()
{
    static const QString s = QStringLiteral("Decode:Invalid code format.");
    return s;
}

// Each 16-byte block on its own under the key (electronic-codebook mode).
QByteArray AesEcb(const QByteArray& AIn, const QByteArray& AKey, bool AEncrypt)
{
    // The key set-up reads 256 bits from a bare pointer and cannot see the array's length, so a
    // shorter key would be read past its end.
    ZASSERT(AKey.size() == 32);
    // The loop below moves in whole blocks; a partial last one would be read and written past the
    // end of both arrays.
    ZASSERT(AIn.size() % kBlock == 0);
    const TAesLibrary& aes = Aes();
    AES_KEY key;
    const auto* raw = reinterpret_cast<const unsigned char*>(AKey.constData());
    // Decryption needs a key schedule of its own, so AEncrypt has to pick the set-up here and the
    // block function below alike. Zero means success.
    if ((AEncrypt ? aes.set_encrypt_key(raw, 256, &key) : aes.set_decrypt_key(raw, 256, &key)) != 0)
        throw Exception(QStringLiteral("AES:cipher set-up failed"));
    QByteArray out(AIn.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(AIn.constData());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    for (qsizetype at = 0; at < AIn.size(); at += kBlock)
        AEncrypt ? aes.encrypt(in + at, o + at, &key) : aes.decrypt(in + at, o + at, &key);
    // Wipes the expanded key from the stack; a plain memset just before the variable dies could be
    // optimised away.
    aes.cleanse(&key, sizeof key);
    return out;
}

const QByteArray& CurrentKey()
{
    ZASSERT(LbRijndael != nullptr);
    return LbRijndael->Key;
}

} // namespace

// Both branches give the 32 bytes AesEcb insists on: 64 hex digits make 32 bytes, and so does
// SHA-256. A text of 63 digits is hashed as text, where letter case counts; in a hex key it does
// not.
QByteArray AppKeyFromSetting(const QString& ASetting)
{
    // A plain test: a regular expression here compiled PCRE2 at every start, a millisecond.
    const bool hex =
        ASetting.size() == 64 && std::all_of(ASetting.begin(), ASetting.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
    if (hex)
        return QByteArray::fromHex(ASetting.toLatin1());
    return QCryptographicHash::hash(ASetting.toUtf8(), QCryptographicHash::Sha256);
}

// With 20 data bytes rest is 4: 12 zeros fill up to 32 bytes and the last byte becomes 4. With 32
// data bytes rest is 0 and a whole extra block follows, so the count byte never overwrites data.
QByteArray AesEncryptBlocks(const QByteArray& AData, const QByteArray& AKey)
{
    const qsizetype rest = AData.size() % kBlock;
    QByteArray plain = AData;
    plain.append(kBlock - rest, '\0');
    plain[plain.size() - 1] = static_cast<char>(rest);
    return AesEcb(plain, AKey, true);
}

QByteArray AesDecryptBlocks(const QByteArray& ACipher, const QByteArray& AKey)
{
    if (ACipher.isEmpty() || ACipher.size() % kBlock != 0)
        throw Exception(FormatError());
    QByteArray plain = AesEcb(ACipher, AKey, false);
    // Read as unsigned, so that bytes from 0x80 up do not turn negative and slip under the limit.
    // AesEncryptBlocks writes 0 to 15 only; a larger count means damaged text or another key.
    const int count = static_cast<unsigned char>(plain.back());
    if (count >= kBlock)
        throw Exception(FormatError());
    // Takes off the last block and gives back its data bytes: 32 bytes with a count of 4 leave 32
    // - 16 + 4 = 20.
    plain.resize(plain.size() - kBlock + count);
    return plain;
}

// The layers are ANSI bytes, inserted random characters, AES blocks, then Base64 twice. "AB"
// becomes 3 scrambled bytes, one block of 16, 24 Base64 characters and finally 32.
QString MyEncode(const QString& AString, bool AWantReturns)
{
    const QByteArray& key = CurrentKey();
    // After the 1st, 8th, 15th ... character one random character is inserted,
    // so that no two encodings of a text are alike.
    const QByteArray text = AnsiEncode(AString);
    QByteArray scrambled;
    scrambled.reserve(text.size() + text.size() / 7 + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        scrambled.append(text[i]);
        // The random characters land at indexes 1, 9, 17 and so on of the scrambled bytes, two in
        // each full block. Equal blocks encrypt alike under one key, so these are what makes them
        // differ. MyDecode depends on this spacing.
        if (i % 7 == 0)
            scrambled.append(static_cast<char>(QRandomGenerator::global()->bounded(1, 251)));
    }
    const QByteArray inner = AesEncryptBlocks(scrambled, key).toBase64();
    const QByteArray outer = inner.toBase64();
    if (!AWantReturns)
        return QString::fromLatin1(outer);
    QByteArray lines;
    for (qsizetype i = 0; i < outer.size(); i += 76) {
        if (i > 0)
            lines.append("\r\n");
        lines.append(outer.mid(i, 76));
    }
    return QString::fromLatin1(lines);
}

QString MyDecode(const QString& AString)
{
    // Fetched before the try, so that a missing cipher object is not reported as a format error.
    const QByteArray& key = CurrentKey();
    try {
        QByteArray outer;
        // Drops whatever is outside the Base64 alphabet, such as the line breaks of AWantReturns.
        // The inner layer is not filtered and must be strict Base64.
        for (QChar c : AString) {
            const char16_t u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
                u == '/' || u == '=')
                outer.append(static_cast<char>(u));
        }
        const auto inner = QByteArray::fromBase64Encoding(outer, QByteArray::AbortOnBase64DecodingErrors);
        if (!inner)
            throw Exception(FormatError());
        const auto cipher = QByteArray::fromBase64Encoding(*inner, QByteArray::AbortOnBase64DecodingErrors);
        if (!cipher)
            throw Exception(FormatError());
        const QByteArray scrambled = AesDecryptBlocks(*cipher, key);
        QByteArray text;
        text.reserve(scrambled.size());
        for (qsizetype i = 0; i < scrambled.size(); ++i) {
            // Skips indexes 1, 9, 17 and so on: (1 + 1) % 8 and (9 + 1) % 8 are both 2. Seven text
            // characters and one inserted character make the period of 8.
            if ((i + 1) % 8 != 2)
                text.append(scrambled[i]);
        }
        return AnsiDecode(text);
    } catch (const std::exception&) {
        // A std::exception from any step above ends as the same format error, so the message does
        // not tell which layer failed.
        throw Exception(FormatError());
    }
}

QString GetUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString MyGUIDToString(const QUuid& Guid)
{
    return Guid.toString(QUuid::WithBraces).toUpper();
}

bool IsUid(const QString& AString)
{
    // Only the number and kind of digits count, not where the separators stand: 32 bare digits
    // pass as well as the braced form.
    QString s = AString;
    s.remove(u'{').remove(u'}').remove(u'-').remove(u'_');
    if (s.size() != 32)
        return false;
    // Judged on the UTF-16 code itself: the C classification functions take no negative char,
    // which every Latin-1 letter above 127 would be.
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
}

QString StringToUidString(const QString& AString)
{
    // Matches the letter case of GetUid; braces and dashes stay, and nothing is checked.
    return AString.toLower();
}

QString MD5(const QString& AText)
{
    // One byte per UTF-16 unit. Since everything above 127 becomes '?', "ä" and "ö" have the same
    // digest.
    QByteArray bytes(AText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t u = AText[i].unicode();
        bytes[i] = u > 127 ? '?' : static_cast<char>(u);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace zelvo
