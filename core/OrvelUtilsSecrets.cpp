#include "OrvelUtils.h"
#include "ReleaseBuild.h"
#include "ZelvoBuildSecrets.h"

namespace zelvo {

namespace {

#ifdef ZELVO_RELEASE_BUILD
constexpr bool KReleaseBuild = true;
#else
constexpr bool KReleaseBuild = false;
#endif

// A release build answers only what it was built with: a variable in the environment of a counter
// PC must not change whom the program trusts.
QString Secret(const char* AName, const char* ABuilt)
{
    const QString env = KReleaseBuild ? QString() : qEnvironmentVariable(AName);
    return env.isEmpty() ? QString::fromUtf8(ABuilt) : env;
}

} // namespace

bool IsReleaseBuild()
{
    return KReleaseBuild;
}

QString GetAppKeySetting()
{
    return Secret("ZELVO_APP_KEY", ZELVO_APP_KEY_DEFAULT);
}

QString GetSysPassPhrase()
{
    return Secret("ZELVO_SYS_PASSPHRASE", ZELVO_SYS_PASSPHRASE_DEFAULT);
}

QString GetReleasePubKey()
{
    return Secret("ZELVO_RELEASE_PUBKEY", ZELVO_RELEASE_PUBKEY_DEFAULT);
}

} // namespace zelvo
