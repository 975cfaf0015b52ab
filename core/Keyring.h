#pragma once

// The system keyring, where the few secrets the program keeps at rest live: the Secret Service on
// Linux, the Credential Manager on Windows, both through QtKeychain, so that this file is the one
// place that knows the library. Each call waits for the keyring's answer on the calling thread
// (the user-interface thread), with the message loop running, at most KeyringTimeoutMs.

#include <QString>

namespace zelvo {

enum class TKeyringResult
{
    Ok,
    NotFound,    // the keyring answered: no such entry
    Unavailable, // no keyring answered, or it refused; Why says so
};

struct TKeyringAnswer
{
    TKeyringResult Result = TKeyringResult::Unavailable;
    QString Value; // read: the secret
    QString Why;   // Unavailable: the keyring's own words, in English
};

// A keyring that keeps the operator waiting longer (a prompt nobody answers) counts as none.
constexpr int KeyringTimeoutMs = 10000;

// Entries of the service "Zelvo" under AKey.
TKeyringAnswer KeyringRead(const QString& AKey);
TKeyringAnswer KeyringWrite(const QString& AKey, const QString& AValue);
TKeyringAnswer KeyringRemove(const QString& AKey);

} // namespace zelvo
