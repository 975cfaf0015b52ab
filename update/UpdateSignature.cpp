#include "UpdateSignature.h"

#include "Exceptions.h"
#include "OrvelUtils.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace zelvo {

namespace {

constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;
constexpr qsizetype kVersionSize = 10;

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
    const QByteArray content = file.read(4 * kSignatureSize);
    if (content.size() == kSignatureSize)
        return content;
    const auto decoded =
        QByteArray::fromBase64Encoding(content.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == kSignatureSize)
        return decoded.decoded;
    refuse(QStringLiteral("the signature file %1 holds no Ed25519 signature").arg(AFileName));
}

} // namespace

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
    QString name = AUrl.mid(AUrl.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return ExtractWord(2, name, QStringLiteral("-_"));
}

void VerifyFileSignature(const QString& AFile, const QString& ASignatureFile, const QString& AVersion,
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

    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("cannot read %1: %2").arg(AFile, file.errorString()));
    // Ed25519 signs the message as a whole, so version and archive go into one buffer.
    QByteArray message = AVersion.toUtf8();
    const qsizetype versionBytes = message.size();
    message.resize(versionBytes + file.size());
    if (file.read(message.data() + versionBytes, file.size()) != file.size())
        refuse(QStringLiteral("cannot read %1: %2").arg(AFile, file.errorString()));

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.decoded.constData()),
                                    kKeySize),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        refuse(QStringLiteral("the release public key cannot be used"));
    const int verdict = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), kSignatureSize,
        reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
    if (verdict != 1)
        refuse(QStringLiteral("the signature of %1 does not match the release key and version %2")
                   .arg(AFile, AVersion));
}

} // namespace zelvo
