#pragma once

namespace zelvo {

// True for a build configured with ZELVO_RELEASE=ON: the deployment secrets (GetAppKeySetting,
// GetSysPassPhrase, GetReleasePubKey) are the ones given to the build, and the environment
// variables that replace them in a development build are not read.
bool IsReleaseBuild();

} // namespace zelvo
