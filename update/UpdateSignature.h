#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace zelvo {

// The release public key (GetReleasePubKey: the environment variable ZELVO_RELEASE_PUBKEY, else the
// build's key) as base64 of the raw 32-byte Ed25519 key.
QByteArray ReleasePublicKey();

// Where the detached signature of a download lives: its address + ".sig".
QString SignatureUrl(const QString& ADownloadUrl);

// The build version of a download address or archive file name: the second word, split at "-" or
// "_", of its file name without extension ("zelvo-2612141700.zip": "2612141700").
QString UpdateVersionWord(const QString& AUrl);

// An update archive opened once and mapped into memory, read-only: the signature check and the
// unpacking read these same bytes, so nothing can swap the file by its name in between. Raises
// Exception ("VerifyFileSignature: cannot read ...") when the file cannot be opened or mapped.
class TMappedArchive
{
public:
    explicit TMappedArchive(const QString& AFile);
    ~TMappedArchive();
    TMappedArchive(const TMappedArchive&) = delete;
    TMappedArchive& operator=(const TMappedArchive&) = delete;

    QString FileName() const { return FFileName; }
    const unsigned char* Data() const { return FData; }
    size_t Size() const { return FSize; }
    // The signed message: AVersion's bytes (at most a page) right before the archive's, in one piece.
    const unsigned char* MessageWith(const QByteArray& AVersion);

private:
    QString FFileName;
    unsigned char* FBase = nullptr;
    size_t FLength = 0;
    unsigned char* FData = nullptr;
    size_t FSize = 0;
};

// VerifyFileSignature for an archive already opened.
void VerifySignature(TMappedArchive& AArchive, const QString& ASignatureFile, const QString& AVersion,
                     const QByteArray& APublicKey = ReleasePublicKey());

// Raises Exception unless ASignatureFile holds an Ed25519 signature, made with the private half of
// APublicKey (base64, as ReleasePublicKey answers), of AVersion's UTF-8 bytes followed by the whole
// of AFile. AVersion must be a version word of 10 characters: binding it into the signed message
// keeps a validly signed older archive from passing under a newer name. The signature file holds
// the 64 signature bytes, raw or base64.
void VerifyFileSignature(const QString& AFile, const QString& ASignatureFile, const QString& AVersion,
                         const QByteArray& APublicKey = ReleasePublicKey());

} // namespace zelvo
