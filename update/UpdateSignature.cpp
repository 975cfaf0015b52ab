/*
 * Decides whether an update archive was signed for a given version with the release key.
 * VerifyFileSignature maps the archive and hands it to VerifySignature, which checks the version's
 * length, the key and the signature file in that order, then puts the version's bytes right before
 * the mapped archive and has libcrypto check both as one message. A failed check leaves through
 * refuse as an exception, so a normal return means that the signature matched. SignatureUrl and
 * UpdateVersionWord derive the signature's address and the version word from a download's address.
 */
#include "UpdateSignature.h"

#include "Exceptions.h"
#include "OnDemandLibrary.h"
#include "OrvelUtils.h"

#include <QFile>
#include <cstring>
#include <memory>
#include <openssl/evp.h>

namespace zelvo {

namespace {

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;
constexpr qsizetype kVersionSize = 10;

// From libcrypto, loaded at the first check (TOnDemandLibrary) rather than at every start.
struct TVerifyLibrary
{
    decltype(&EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key;
    decltype(&EVP_PKEY_free) pkey_free;
    decltype(&EVP_MD_CTX_new) md_ctx_new;
    decltype(&EVP_MD_CTX_free) md_ctx_free;
    decltype(&EVP_DigestVerifyInit) digest_verify_init;
    decltype(&EVP_DigestVerify) digest_verify;
};

const TVerifyLibrary& Verify()
{
    return OnDemandTable<TVerifyLibrary>(SystemLibrary("libcrypto.so.3", "libcrypto-3-x64.dll"),
                                         [](const TOnDemandLibrary& crypto, TVerifyLibrary& evp) {
                                             crypto.Bind(evp.pkey_new_raw_public_key,
                                                         "EVP_PKEY_new_raw_public_key");
                                             crypto.Bind(evp.pkey_free, "EVP_PKEY_free");
                                             crypto.Bind(evp.md_ctx_new, "EVP_MD_CTX_new");
                                             crypto.Bind(evp.md_ctx_free, "EVP_MD_CTX_free");
                                             crypto.Bind(evp.digest_verify_init, "EVP_DigestVerifyInit");
                                             crypto.Bind(evp.digest_verify, "EVP_DigestVerify");
                                         });
}

// Being noreturn, this lets readSignature end in a refusal without a return value, and lets code
// after a failed check rely on the check having passed.
[[noreturn]] void refuse(const QString& AText)
{
    throw Exception(QStringLiteral("VerifyFileSignature: ") + AText);
}

QByteArray readSignature(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.exists())
        refuse(QStringLiteral("the signature file %1 is missing").arg(AFileName));
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("cannot read the signature file %1: %2").arg(AFileName, file.errorString()));
    // Base64 of 64 bytes takes 88 characters, so 256 bytes leave room for line ends, while a large
    // file given by mistake is not read whole.
    const QByteArray content = file.read(4 * kSignatureSize);
    if (content.size() == kSignatureSize)
        return content;
    // The strict decode stops at a line end, so trimming has to come first; 88 characters ending
    // in "==" then give the 64 bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == kSignatureSize)
        return decoded.decoded;
    refuse(QStringLiteral("the signature file %1 holds no Ed25519 signature").arg(AFileName));
}

} // namespace

// Writes into the page that the constructor reserves before FData, so AVersion must fit into that
// page. A version of 10 bytes starts at FData - 10, and the message is then 10 + Size() bytes
// long. A later call writes over the version of an earlier one.
const unsigned char* TMappedArchive::MessageWith(const QByteArray& AVersion)
{
    unsigned char* start = FData - AVersion.size();
    std::memcpy(start, AVersion.constData(), static_cast<size_t>(AVersion.size()));
    return start;
}

QByteArray ReleasePublicKey()
{
    return GetReleasePubKey().trimmed().toLatin1();
}

QString SignatureUrl(const QString& ADownloadUrl)
{
    return ADownloadUrl + QStringLiteral(".sig");
}

QString UpdateVersionWord(const QString& AUrl)
{
    // Without a "/" lastIndexOf gives -1, so mid starts at 0 and a plain file name passes through
    // whole.
    QString name = AUrl.mid(AUrl.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return ExtractWord(2, name, QStringLiteral("-_"));
}

void VerifyFileSignature(const QString& AFile, const QString& ASignatureFile, const QString& AVersion,
                         const QByteArray& APublicKey)
{
    // This mapping ends with the call. A caller that goes on to unpack the archive keeps its own
    // TMappedArchive and calls VerifySignature, so that it reads the very bytes that were checked.
    TMappedArchive archive(AFile);
    VerifySignature(archive, ASignatureFile, AVersion, APublicKey);
}

void VerifySignature(TMappedArchive& AArchive, const QString& ASignatureFile, const QString& AVersion,
                     const QByteArray& APublicKey)
{
    // A fixed length keeps the boundary between version and archive unambiguous.
    if (AVersion.size() != kVersionSize)
        refuse(QStringLiteral("the download's name carries no version word of %1 characters (\"%2\")")
                   .arg(kVersionSize)
                   .arg(AVersion));
    const auto key =
        QByteArray::fromBase64Encoding(APublicKey.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != kKeySize)
        refuse(QStringLiteral("the release public key is not a base64 Ed25519 key"));
    const QByteArray signature = readSignature(ASignatureFile);

    const QByteArray version = AVersion.toUtf8();
    const unsigned char* message = AArchive.MessageWith(version);

    // The library is first needed here, after the checks that can do without it.
    const TVerifyLibrary& evp = Verify();
    std::unique_ptr<EVP_PKEY, decltype(evp.pkey_free)> pkey(
        evp.pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.decoded.constData()),
                                    kKeySize),
        evp.pkey_free);
    std::unique_ptr<EVP_MD_CTX, decltype(evp.md_ctx_free)> ctx(evp.md_ctx_new(), evp.md_ctx_free);
    // Ed25519 does its own hashing, so the digest argument has to be null; naming one makes the
    // call fail.
    if (!pkey || !ctx || evp.digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        refuse(QStringLiteral("the release public key cannot be used"));
    const int verdict =
        evp.digest_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          kSignatureSize, message, static_cast<size_t>(version.size()) + AArchive.Size());
    // EVP_DigestVerify answers 1 for a match, 0 for a mismatch and possibly a negative value for
    // other errors, so the test is against 1 and not for nonzero.
    if (verdict != 1)
        refuse(QStringLiteral("the signature of %1 does not match the release key and version %2")
                   .arg(AArchive.FileName(), AVersion));
}

} // namespace zelvo
