#pragma once

// What a setting can hold, and settings kept encoded. The settings store itself (GetIni, SetIni
// and their typed forms) is declared in OrvelUtils.h.

#include <QString>

namespace zelvo {

// A value is one cell of its "name|value|meta" row: it can hold neither the cell delimiter "|"
// nor a line break. SetIni refuses any other value and leaves the row as it was.
bool IsStorableIniValue(const QString& AValue);

// Secret settings (the remembered login password, the proxy password) live in the system keyring
// (Keyring.h); their settings row holds only a marker, "keyring:" and the id of the entry. Where
// no keyring answers, the row holds the secret encoded (MyEncode), and the log says once per run
// why. Older installations kept it encoded or in clear: a value that does not decode is taken as
// it stands.
//
// The secret of AKey: from the values LoadIniSecrets read, or decoded from the row. Any thread.
QString GetIniSecret(const QString& AKey);
// Stores AValue as the secret of AKey, in the keyring where one answers; empty forgets it, also
// in the keyring. User-interface thread; the next save of the settings writes the row.
void SetIniSecret(const QString& AKey, const QString& AValue);
// At the start of a run, after the settings are loaded: reads the secrets of AKeys that are in
// the keyring, and moves those kept encoded into it when it answers; true when it moved one (the
// settings then want saving). User-interface thread.
bool LoadIniSecrets(const QStringList& AKeys);

} // namespace zelvo
