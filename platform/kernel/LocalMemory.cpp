#include "platform/kernel/LocalMemory.h"

#include "platform/kernel/HandleTable.h"
#include "platform/kernel/MemoryFileBlock.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct TLocalBlock {
  // One of the two holds the bytes.
  std::unique_ptr<uint8_t[]> HeapBytes;
  std::unique_ptr<TMemoryFileBlock> FileBytes;
  size_t Size = 0;
  uint32_t LockCount = 0;

  uint8_t* Address() const { return FileBytes ? FileBytes->Address() : HeapBytes.get(); }
};

// Made on first use and never destroyed: modules and the host may free blocks from their own
// static destructors, in any order.
THandleTable<TLocalBlock>& Blocks() {
  static auto* table = new THandleTable<TLocalBlock>;
  return *table;
}

// 0 until a process turns memory files on; then what the blocks held in them may add up to.
std::atomic<size_t> MemoryFileBudget{0};
std::atomic<size_t> MemoryFileBytes{0};

// Room in the budget for Bytes more, taken from it; false when there is none.
bool TakeFromBudget(size_t Bytes) {
  const size_t budget = MemoryFileBudget.load(std::memory_order_relaxed);
  size_t held = MemoryFileBytes.load(std::memory_order_relaxed);
  do {
    if (held > budget || Bytes > budget - held) return false;
  } while (!MemoryFileBytes.compare_exchange_weak(held, held + Bytes, std::memory_order_relaxed));
  return true;
}

// A large block in a memory file, within the budget; nullptr when it is to come from the heap.
std::unique_ptr<TMemoryFileBlock> MemoryFileBytesFor(size_t Bytes) {
  if (Bytes < LMEM_SHARED_MINIMUM || !TakeFromBudget(Bytes)) return nullptr;
  auto bytes = TMemoryFileBlock::Make(Bytes);
  if (!bytes) MemoryFileBytes.fetch_sub(Bytes, std::memory_order_relaxed);
  return bytes;
}

}  // namespace

extern "C" {

HLOCAL LocalAlloc(uint32_t uFlags, size_t uBytes) {
  auto block = std::make_unique<TLocalBlock>();
  block->FileBytes = MemoryFileBytesFor(uBytes);
  if (!block->FileBytes) {
    // A zero-sized block still gets an address, as callers lock every handle they receive.
    const size_t bytes = uBytes ? uBytes : 1;
    // Pixel blocks are large and written whole by their maker: zero them only when asked.
    block->HeapBytes.reset((uFlags & LMEM_ZEROINIT) ? new (std::nothrow) uint8_t[bytes]() : new (std::nothrow) uint8_t[bytes]);
    if (!block->HeapBytes) return 0;
  }
  block->Size = uBytes;
  try {
    return Blocks().Add(std::move(block));
  } catch (...) {
    return 0;
  }
}

void* LocalLock(HLOCAL hMem) {
  TLocalBlock* block = Blocks().Find(hMem);
  if (!block) return nullptr;
  ++block->LockCount;
  return block->Address();
}

int32_t LocalUnlock(HLOCAL hMem) {
  TLocalBlock* block = Blocks().Find(hMem);
  if (!block || block->LockCount == 0) return 0;
  return --block->LockCount != 0;
}

HLOCAL LocalFree(HLOCAL hMem) {
  std::unique_ptr<TLocalBlock> block = Blocks().Remove(hMem);
  if (!block) return hMem;
  if (block->FileBytes) MemoryFileBytes.fetch_sub(block->Size, std::memory_order_relaxed);
  return 0;
}

size_t LocalSize(HLOCAL hMem) {
  TLocalBlock* block = Blocks().Find(hMem);
  return block ? block->Size : 0;
}

void LocalKeepLargeBlocksInMemoryFiles(size_t Budget) { MemoryFileBudget.store(Budget, std::memory_order_relaxed); }

int LocalBlockMemoryFile(const void* Address, size_t Bytes) {
  TLocalBlock* block = Blocks().FindIf([Address](const TLocalBlock& candidate) {
    return candidate.FileBytes && candidate.FileBytes->Address() == Address;
  });
  if (!block || block->Size < Bytes) return -1;
  return block->FileBytes->HandOver();
}

size_t LocalLiveHandles(void) { return Blocks().LiveCount(); }

}  // extern "C"
