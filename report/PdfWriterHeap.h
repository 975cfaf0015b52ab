#pragma once

namespace zelvo {

// Qt's PDF writer compresses every page through two buffers of 16 MB that it allocates and frees
// again. glibc hands memory freed at the top of its heap back to the system beyond a threshold it
// adapts on its own, and the next page faults the same pages in anew: a third of the time of a
// print job of many pages. While a print job runs, such buffers stay in the heap for reuse.
//
// Outside a job the heap keeps glibc's standard limits: blocks of 128 KB and more come from the
// system and go back to it when freed, and the heap gives back what lies free at its top beyond
// 128 KB. With the job's limits kept all the time, every large block a page, a query or a message
// box used for a moment stayed in the heap, a megabyte at a time. Elsewhere than on glibc this does
// nothing.
class TPrintJobHeap
{
public:
    TPrintJobHeap();
    // Hands what the heap holds free back to the system: the buffers kept between the pages, and
    // the space the small blocks that landed beside them while the job ran scatter over.
    ~TPrintJobHeap();
    TPrintJobHeap(const TPrintJobHeap&) = delete;
    TPrintJobHeap& operator=(const TPrintJobHeap&) = delete;
};

// Keeps the print job's limits for the whole process (the report benchmarks, so that measure and
// baseline write their pages with the same heap); called once, before any print job.
void KeepPdfWriterBuffers();

} // namespace zelvo
