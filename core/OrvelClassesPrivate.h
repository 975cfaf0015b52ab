#pragma once

// Helpers shared by the string table sources; not part of the public interface.

#include <QString>

namespace zelvo {

// The strict integer parse of the tables: optional leading blanks, an optional
// sign and decimal digits, nothing after them, within 32 bits. Raises
// EConvertError "'<text>' is not a valid integer value" otherwise.
int StrToIntStrict(const QString& S);

// S with the letters a-z upper-cased and every other character unchanged.
QString AsciiUpperCase(const QString& S);

} // namespace zelvo
