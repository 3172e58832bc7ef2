#pragma once
// How the process's heap gives memory back to the system.
//
// The archives' page caches are allocated and freed at each group and each
// opening: a quarter of a second's work may fill and free twenty megabytes.
// By default glibc hands freed memory at the top of the heap back to the
// system past 128 kB, so the next operation faults every page in afresh
// (a first write of a page costs more than its use). The program keeps up
// to kKeptFreedHeap of freed heap instead.

#include <cstddef>

// The freed heap kept beyond what the heap holds in use.
inline constexpr std::size_t kKeptFreedHeap = std::size_t(64) << 20;

// The largest block taken from the heap (a window's backing store on a
// screen up to 2560 x 1080 among them); a larger one is mapped on its own,
// where growing it by reallocation (a print's page data) moves no bytes.
inline constexpr std::size_t kLargestHeapBlock = std::size_t(12) << 20;

// Sets the heap policy: called once, first thing in the program's main and
// in every benchmark's main (they time the program's own functions). The
// pad PrepareHeapBeside sets (shell/Beside.h) stays below kKeptFreedHeap,
// so the heap keeps it.
void SetHeapPolicy();
