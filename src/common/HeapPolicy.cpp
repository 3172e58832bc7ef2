#include "common/HeapPolicy.h"

#include <malloc.h>

void SetHeapPolicy()
{
    // Freed memory at the top of the heap is given back only once more
    // than this lies free there. Setting it also fixes glibc's threshold
    // for blocks it maps on their own (128 kB), which otherwise rises with
    // the largest block freed.
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreedHeap));
}
