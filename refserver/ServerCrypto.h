#pragma once

// Secrets of the server: random tokens and ticket codes, the salted hash of
// operator passwords, fingerprints for the inspection records, and Ed25519
// signatures of update archives (signing only in development tools and tests).

#include <string>
#include <string_view>

namespace zelvo::refserver {

// ABytes random bytes from the system generator as lower-case hex.
std::string RandomToken(size_t ABytes = 16);
// Six characters of an alphabet without look-alikes (no 0/O, 1/I/L).
std::string RandomTicketCode();

// What the client sends for a typed password: MD5 of its ASCII bytes (above
// 127 counts as '?') as 32 upper-case hexadecimal digits.
std::string ClientPasswordDigest(std::string_view ATypedUtf8);

struct TPasswordHash
{
    std::string Salt; // hex
    std::string Hash; // hex
    int Iterations = 0;
};
// PBKDF2-HMAC-SHA256 of the client digest (compared without regard to case).
TPasswordHash HashPassword(std::string_view AClientDigest);
bool VerifyPassword(std::string_view AClientDigest, const TPasswordHash& AStored);

// The first 16 hex digits of SHA-256: lets tests compare secrets without seeing them.
std::string Fingerprint(std::string_view AText);

std::string Base64Encode(std::string_view ABytes);
// Empty on malformed input.
std::string Base64Decode(std::string_view AText);

// The version word of an update archive's file name: the second word, split at "-" or "_", of the
// name without its folders and extension ("zelvo-2612141700.zip": "2612141700").
std::string UpdateVersionWord(const std::string& AFileName);
// The signature of an update archive as the client checks it: Ed25519 (private key in PEM) over the
// version word of the archive's file name followed by the archive's bytes; the 64 raw bytes. Throws
// when the name carries no version word of 10 characters.
std::string SignUpdate(const std::string& AKeyPemFile, const std::string& AArchive);
// The raw 32-byte public key of a private key (PEM) as Base64.
std::string PublicKeyOf(const std::string& AKeyPemFile);
// True when the raw signature of the data verifies under the Base64 public key.
bool VerifySignature(std::string_view AData, std::string_view ASignature, std::string_view APublicKeyBase64);

} // namespace zelvo::refserver
