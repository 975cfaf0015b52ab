/*
 * Turns a failed ZASSERT into an EAssertionFailed whose text names the source file without its
 * directories.
 */
#include "Exceptions.h"

#include <QFileInfo>

namespace zelvo {

void AssertionFailed(const char* AFile, int ALine)
{
    throw EAssertionFailed(QStringLiteral("Assertion failure (%1, line %2)")
                               .arg(QFileInfo(QString::fromUtf8(AFile)).fileName())
                               .arg(ALine));
}

} // namespace zelvo
