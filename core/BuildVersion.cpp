/*
 * Returns two version macros as QStrings; QStringLiteral requires each to expand to a string
 * literal.
 */
#include "ReleaseBuild.h"
#include "ZelvoBuildVersion.h"

namespace zelvo {

QString ProgramVersion()
{
    return QStringLiteral(ZELVO_PROGRAM_VERSION);
}

QString BuildVersionWord()
{
    return QStringLiteral(ZELVO_VERSION_WORD);
}

} // namespace zelvo
