#pragma once

#include <thread>

namespace zelvo {

// Loads fontconfig's configuration and font list on a thread of its own. The first text laid out
// waits for that otherwise: fontconfig reads and parses some sixty XML files and its caches,
// a quarter of the time to the first window, which can run while the window is being built.
class TFontWarmUp
{
public:
    TFontWarmUp();
    // Waits for the load; the first text laid out after it finds fontconfig ready.
    ~TFontWarmUp() { Wait(); }

    void Wait();

    TFontWarmUp(const TFontWarmUp&) = delete;
    TFontWarmUp& operator=(const TFontWarmUp&) = delete;

private:
    std::thread FThread;
};

} // namespace zelvo
