#pragma once

namespace zelvo {

// Qt's PDF writer compresses every page through two buffers of 16 MB that it allocates and frees
// again. glibc hands memory freed at the top of its heap back to the system beyond a threshold it
// adapts on its own, and the next page faults the same pages in anew: a third of the time of a
// print job of many pages. This keeps such buffers in the heap for reuse; called once, before the
// application object. Elsewhere than on glibc it does nothing.
void KeepPdfWriterBuffers();

// Hands what the heap holds free back to the system, once a print job is done. The buffers kept
// between the pages of a job would otherwise stay, and the small blocks that land beside them
// while a job runs scatter over their space: a counter's memory grew with every sale. Elsewhere
// than on glibc it does nothing.
void ReleasePdfWriterBuffers();

} // namespace zelvo
