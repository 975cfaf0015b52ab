#pragma once

// What a setting can hold, and settings kept encoded. The settings store itself (GetIni, SetIni
// and their typed forms) is declared in OrvelUtils.h.

#include <QString>

namespace zelvo {

// A value is one cell of its "name|value|meta" row: it can hold neither the cell delimiter "|"
// nor a line break. SetIni refuses any other value and leaves the row as it was.
bool IsStorableIniValue(const QString& AValue);

// A secret setting, kept encoded (MyEncode). Older installations kept it in clear: a value that
// does not decode is taken as it stands and stored encoded in its place, which the next save of
// the settings writes.
QString GetIniSecret(const QString& AKey);

} // namespace zelvo
