#include "MemoryUse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnLargeBlocksToSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops the library from moving it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
