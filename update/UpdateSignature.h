#pragma once

#include <QByteArray>
#include <QString>

namespace zelvo {

// The release public key (GetReleasePubKey: the environment variable ZELVO_RELEASE_PUBKEY, else the
// build's key) as base64 of the raw 32-byte Ed25519 key.
QByteArray ReleasePublicKey();

// Where the detached signature of a download lives: its address + ".sig".
QString SignatureUrl(const QString& ADownloadUrl);

// Raises Exception unless ASignatureFile holds an Ed25519 signature of the whole of AFile made with
// the private half of APublicKey (base64, as ReleasePublicKey answers). The signature file holds
// the 64 signature bytes, raw or base64.
void VerifyFileSignature(const QString& AFile, const QString& ASignatureFile,
                         const QByteArray& APublicKey = ReleasePublicKey());

} // namespace zelvo
