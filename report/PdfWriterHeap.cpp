#include "PdfWriterHeap.h"

#include <atomic>
#include <cstdlib> // defines __GLIBC__ on glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zelvo {

namespace {

std::atomic<bool> GKeptForProcess = false;
std::atomic<int> GJobs = 0;

void SetPrintJobLimits()
{
#ifdef __GLIBC__
    // Blocks below 32 MB come from the heap, and up to 64 MB free at its top stay there.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void SetStandardLimits()
{
#ifdef __GLIBC__
    // glibc's own starting values; set once, they no longer adapt to the blocks freed.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
}

} // namespace

TPrintJobHeap::TPrintJobHeap()
{
    if (GJobs++ == 0 && !GKeptForProcess)
        SetPrintJobLimits();
}

TPrintJobHeap::~TPrintJobHeap()
{
    if (--GJobs == 0 && !GKeptForProcess)
        SetStandardLimits();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void KeepPdfWriterBuffers()
{
    GKeptForProcess = true;
    SetPrintJobLimits();
}

} // namespace zelvo
