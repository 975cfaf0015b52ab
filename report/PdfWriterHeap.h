#pragma once

namespace zelvo {

// Qt's PDF writer compresses every page through two buffers of 16 MB that it allocates and frees
// again. glibc hands memory freed at the top of its heap back to the system beyond a threshold it
// adapts on its own, and the next page faults the same pages in anew: a third of the time of a
// print job of many pages. This keeps such buffers in the heap for reuse; called once, before the
// application object. Elsewhere than on glibc it does nothing.
void KeepPdfWriterBuffers();

} // namespace zelvo
