#pragma once

#include <QString>

namespace zelvo {

// True for a build configured with ZELVO_RELEASE=ON: the deployment secrets (GetAppKeySetting,
// GetSysPassPhrase, GetReleasePubKey) are the ones given to the build, and the environment
// variables that replace them in a development build are not read.
bool IsReleaseBuild();

// The project version, "1.0.5".
QString ProgramVersion();
// The release's version word ("2612142100"), which an offered update must exceed; empty in a
// development build, whose place among the releases is unknown.
QString BuildVersionWord();

} // namespace zelvo
