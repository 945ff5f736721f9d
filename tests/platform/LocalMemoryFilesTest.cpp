// The kernel shim's large blocks in memory files, as the decoding process has them: handed over as they
// are and sealable, within a budget beyond which blocks come from the heap again. One test, as the
// switch holds for the whole process.

#include "platform/kernel/LocalMemory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kBlock = size_t{2} << 20;

struct TLockedBlock {
  HLOCAL Handle;
  uint8_t* Bytes;
};

TLockedBlock Allocate(size_t Bytes) {
  const HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, Bytes);
  return {handle, static_cast<uint8_t*>(LocalLock(handle))};
}

TEST(LocalMemoryFiles, HoldLargeBlocksWithinTheBudgetAndHandThemOverSealable) {
  const size_t liveAtStart = LocalLiveHandles();
  const TLockedBlock before = Allocate(kBlock);
  ASSERT_NE(before.Bytes, nullptr);
  EXPECT_EQ(LocalBlockMemoryFile(before.Bytes, kBlock), -1) << "a process that did not ask keeps its blocks on the heap";

  LocalKeepLargeBlocksInMemoryFiles(kBlock + kBlock / 2);
  const TLockedBlock shared = Allocate(kBlock);
  ASSERT_NE(shared.Bytes, nullptr);
  const TLockedBlock beyondBudget = Allocate(kBlock);
  const TLockedBlock small = Allocate(LMEM_SHARED_MINIMUM - 1);
  ASSERT_NE(beyondBudget.Bytes, nullptr);
  ASSERT_NE(small.Bytes, nullptr);
  EXPECT_EQ(LocalBlockMemoryFile(beyondBudget.Bytes, kBlock), -1);
  EXPECT_EQ(LocalBlockMemoryFile(small.Bytes, 1), -1);
  EXPECT_EQ(LocalBlockMemoryFile(shared.Bytes + 4096, 1), -1) << "only a block's start names it";
  EXPECT_EQ(LocalBlockMemoryFile(shared.Bytes, kBlock + 1), -1) << "more bytes than the block has";

  for (size_t i = 0; i < kBlock; ++i) shared.Bytes[i] = static_cast<uint8_t>(i * 7);
  const int file = LocalBlockMemoryFile(shared.Bytes, kBlock);
  ASSERT_GE(file, 0);
  // No writable shared mapping is left here, so the write seal holds; the block reads as it did.
  ASSERT_EQ(fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL), 0) << std::strerror(errno);
  std::vector<uint8_t> inFile(kBlock);
  ASSERT_EQ(pread(file, inFile.data(), kBlock, 0), static_cast<ssize_t>(kBlock));
  EXPECT_EQ(std::memcmp(inFile.data(), shared.Bytes, kBlock), 0);
  EXPECT_EQ(shared.Bytes[kBlock - 1], static_cast<uint8_t>((kBlock - 1) * 7));
  close(file);

  // Freed, the block gives its room in the budget back.
  EXPECT_EQ(LocalFree(shared.Handle), 0u);
  const TLockedBlock again = Allocate(kBlock);
  const int againFile = LocalBlockMemoryFile(again.Bytes, kBlock);
  EXPECT_GE(againFile, 0);
  if (againFile >= 0) close(againFile);

  LocalKeepLargeBlocksInMemoryFiles(0);
  for (const HLOCAL handle : {before.Handle, beyondBudget.Handle, small.Handle, again.Handle}) EXPECT_EQ(LocalFree(handle), 0u);
  EXPECT_EQ(LocalLiveHandles(), liveAtStart);
}

}  // namespace
