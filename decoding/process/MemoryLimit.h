#pragma once
// The decoding process's memory limit. A module that allocates without bound then sees its allocation
// fail (and fails the picture, or crashes the process, which the viewer restarts) long before it could
// take the machine's memory.
//
// 3 GiB of private data (RLIMIT_DATA: the heap and private mappings; shared memory is not counted, so
// the memory files that hold the modules' large blocks have a budget of their own, below). A 100-megapixel scan needs 400 MB for its pixels at 4 bytes a pixel, and
// a module decoding 16 bits a channel holds twice that again while it converts; the largest picture a
// module decodes at all (2^28 pixels, 1 GiB at 4 bytes) still fits with one copy beside it. The
// address space (RLIMIT_AS) is not limited: every thread's malloc arena reserves 64 MB of it without
// using it, and codec libraries run threads.
#include <cstdint>

constexpr uint64_t kDecoderDataLimit = uint64_t{3} << 30;

// What the large blocks kept in memory files (LocalKeepLargeBlocksInMemoryFiles) may hold at once:
// the rows of the largest picture a module decodes. Blocks beyond it come from the heap, within the
// data limit, so that a module allocating without bound still meets a limit.
constexpr uint64_t kDecoderMemoryFileBudget = uint64_t{1} << 30;

// Sets soft and hard limit, so the process cannot raise it again. Not under the sanitizers, whose
// shadow memory is a private mapping of terabytes.
void LimitDecoderMemory();
