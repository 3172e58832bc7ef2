#include "common/HeapPolicy.h"

#include <malloc.h>

void SetHeapPolicy()
{
    // Freed memory at the top of the heap is given back only once more
    // than this lies free there.
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreedHeap));
    // Setting it also fixes glibc's threshold for blocks it maps on their
    // own at 128 kB (the threshold no longer rises with the largest block
    // freed): each larger block (a window's backing store, a picture) would
    // be mapped afresh, every page of it faulted in, and unmapped at its
    // free. Blocks up to kLargestHeapBlock come from the heap, kept with it.
    mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock));
}
