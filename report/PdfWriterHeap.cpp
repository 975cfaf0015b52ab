#include "PdfWriterHeap.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zelvo {

void KeepPdfWriterBuffers()
{
#ifdef __GLIBC__
    // Blocks below 32 MB come from the heap, and up to 64 MB free at its top stay there.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void ReleasePdfWriterBuffers()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace zelvo
