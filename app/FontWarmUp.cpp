#include "FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

namespace zelvo {

// Qt's font database is thread-safe and shared by all threads: filled here, the window finds it
// ready (the engines of the fonts it draws with stay per thread and are made where used).
TFontWarmUp::TFontWarmUp() : FThread([] { QFontDatabase::families(); }) {}

void TFontWarmUp::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

} // namespace zelvo
