/*
 * Wraps OpenSSL and Qt primitives for tokens, ticket codes, password hashes, fingerprints and
 * Ed25519 signatures. Passwords pass through two stages: the client's digest is derived again with
 * a random salt, and verification repeats that derivation with the stored salt and iteration
 * count. Signing and verifying use the same raw formats, so PublicKeyOf and SignUpdate produce
 * what VerifySignature takes. Failures of the random generator, key derivation or signing throw,
 * whereas a failed check returns false.
 */
#include "ServerCrypto.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <cctype>
#include <fstream>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zelvo::refserver {

namespace {

// Each hash stores its own count, so changing this value leaves existing hashes verifiable.
constexpr int KIterations = 60000;

std::string ToHex(const unsigned char* AData, size_t ASize)
{
    static constexpr char KHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(ASize * 2);
    for (size_t i = 0; i < ASize; ++i) {
        // The high four bits come first: byte 0x4f becomes "4f".
        out.push_back(KHex[AData[i] >> 4]);
        out.push_back(KHex[AData[i] & 15]);
    }
    return out;
}

std::string RandomBytes(size_t ACount)
{
    std::string bytes(ACount, '\0');
    // RAND_bytes reports success with 1 only. Throwing keeps the zero-filled buffer from being
    // used as random data.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(ACount)) != 1)
        throw std::runtime_error("RandomBytes:generator failed");
    return bytes;
}

std::string Upper(std::string_view AText)
{
    std::string out(AText);
    // The cast to unsigned char is required, because toupper is undefined for negative char
    // values.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Derives 32 bytes and returns them as 64 lower-case hex digits. ASalt holds raw bytes, not their
// hex form.
std::string Pbkdf2(std::string_view ASecret, std::string_view ASalt, int AIterations)
{
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(ASecret.data(), static_cast<int>(ASecret.size()),
                          reinterpret_cast<const unsigned char*>(ASalt.data()),
                          static_cast<int>(ASalt.size()), AIterations, EVP_sha256(), sizeof out, out) != 1)
        throw std::runtime_error("HashPassword:PBKDF2 failed");
    return ToHex(out, sizeof out);
}

std::string FromHex(std::string_view AHex)
{
    return QByteArray::fromHex(QByteArray(AHex.data(), static_cast<qsizetype>(AHex.size()))).toStdString();
}

std::string ReadFile(const std::string& APath)
{
    // Binary mode matters for archives, since a signature covers their exact bytes.
    std::ifstream in(APath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + APath);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

using TKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Accepts Ed25519 keys alone, which is what makes the fixed buffers of 64 and 32 bytes in
// SignUpdate and PublicKeyOf large enough.
TKey LoadPrivateKey(const std::string& APemFile)
{
    // The BIO reads this string in place without copying, so it must live as long as the BIO.
    const std::string pem = ReadFile(APemFile);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    TKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error(APemFile + " holds no Ed25519 private key");
    return key;
}

} // namespace

std::string RandomToken(size_t ABytes)
{
    const std::string bytes = RandomBytes(ABytes);
    return ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string RandomTicketCode()
{
    static constexpr std::string_view KAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256 - 256 % KAlphabet.size();
    // The alphabet has 31 characters, so the limit is 256 - 8 = 248. Byte 100 gives index 100 % 31
    // = 7, an "H", while bytes 248 to 255 are dropped because they would favour the first eight
    // characters.
    std::string code;
    // Each round draws eight bytes for six places; another round runs only if too many were
    // dropped. Nothing here checks whether a code was issued before.
    while (code.size() < 6) {
        for (unsigned char byte : RandomBytes(8)) {
            if (byte < limit && code.size() < 6)
                code.push_back(KAlphabet[byte % KAlphabet.size()]);
        }
    }
    return code;
}

std::string ClientPasswordDigest(std::string_view ATypedUtf8)
{
    const QString typed = QString::fromUtf8(ATypedUtf8.data(), static_cast<qsizetype>(ATypedUtf8.size()));
    QByteArray ascii;
    // Works on UTF-16 units, so "Zoë" is hashed as "Zo?" and a character stored as a surrogate
    // pair counts as two "?".
    for (QChar c : typed)
        ascii.append(c.unicode() > 127 ? '?' : static_cast<char>(c.unicode()));
    return QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper().toStdString();
}

TPasswordHash HashPassword(std::string_view AClientDigest)
{
    const std::string salt = RandomBytes(16);
    TPasswordHash result;
    result.Salt = ToHex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    result.Iterations = KIterations;
    // The derivation uses the raw salt while the result keeps its hex form, so VerifyPassword has
    // to decode it first. Upper-casing makes "ab" and "AB" the same digest.
    result.Hash = Pbkdf2(Upper(AClientDigest), salt, KIterations);
    return result;
}

bool VerifyPassword(std::string_view AClientDigest, const TPasswordHash& AStored)
{
    // A default-constructed TPasswordHash has no iterations and no hash, so it matches no
    // password.
    if (AStored.Iterations <= 0 || AStored.Hash.empty())
        return false;
    const std::string hash = Pbkdf2(Upper(AClientDigest), FromHex(AStored.Salt), AStored.Iterations);
    // The comparison is exact, so the stored hash must be in the lower-case hex that ToHex writes.
    // Equal sizes are needed before CRYPTO_memcmp reads both sides.
    return hash.size() == AStored.Hash.size() &&
           CRYPTO_memcmp(hash.data(), AStored.Hash.data(), hash.size()) == 0;
}

std::string Fingerprint(std::string_view AText)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(AText.data(), static_cast<qsizetype>(AText.size())), QCryptographicHash::Sha256);
    // Sixteen hex digits are the first 8 of the 32 digest bytes.
    return digest.toHex().left(16).toStdString();
}

std::string Base64Encode(std::string_view ABytes)
{
    return QByteArray(ABytes.data(), static_cast<qsizetype>(ABytes.size())).toBase64().toStdString();
}

std::string Base64Decode(std::string_view AText)
{
    auto result =
        QByteArray::fromBase64Encoding(QByteArray(AText.data(), static_cast<qsizetype>(AText.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    // Empty input and malformed input both give an empty string; VerifySignature rejects either
    // through its length check.
    return result ? result.decoded.toStdString() : std::string();
}

std::string UpdateVersionWord(const std::string& AFileName)
{
    // Without a "/" find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole
    // name.
    std::string name = AFileName.substr(AFileName.find_last_of('/') + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    // Empty words count, as the client splits them.
    const auto first = name.find_first_of("-_");
    if (first == std::string::npos)
        return {};
    // The search starts right after the first separator, so "x--y.zip" has an empty second word
    // and "x_1_linux.zip" gives "1".
    const auto second = name.find_first_of("-_", first + 1);
    return name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string SignUpdate(const std::string& AKeyPemFile, const std::string& AArchive)
{
    const std::string version = UpdateVersionWord(AArchive);
    if (QString::fromStdString(version).size() != 10)
        throw std::runtime_error(AArchive + " carries no version word of 10 characters");
    TKey key = LoadPrivateKey(AKeyPemFile);
    // Putting the version word before the bytes ties the signature to the name: an archive renamed
    // to another version no longer verifies.
    const std::string data = version + ReadFile(AArchive);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    // Ed25519 hashes internally, so no digest is named, and it signs in one call, which is why the
    // whole archive sits in memory.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        throw std::runtime_error("signing " + AArchive + " failed");
    return std::string(reinterpret_cast<const char*>(signature), length);
}

std::string PublicKeyOf(const std::string& AKeyPemFile)
{
    TKey key = LoadPrivateKey(AKeyPemFile);
    unsigned char raw[32];
    size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1)
        throw std::runtime_error("no public key in " + AKeyPemFile);
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(raw), length));
}

// For an update archive AData must be the version word followed by the archive's bytes, as
// SignUpdate joins them. Wrong lengths or malformed Base64 return false before OpenSSL is
// involved.
bool VerifySignature(std::string_view AData, std::string_view ASignature, std::string_view APublicKeyBase64)
{
    const std::string signature(ASignature);
    const std::string raw = Base64Decode(APublicKeyBase64);
    if (signature.size() != 64 || raw.size() != 32)
        return false;
    TKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(raw.data()), raw.size()),
             &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The null checks must come first. EVP_DigestVerify can return negative values on errors, so
    // only a result of exactly 1 counts as valid.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(AData.data()),
                            AData.size()) == 1;
}

} // namespace zelvo::refserver
