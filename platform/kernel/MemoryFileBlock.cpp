#include "platform/kernel/MemoryFileBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

std::unique_ptr<TMemoryFileBlock> TMemoryFileBlock::Make(size_t Bytes) {
  const size_t bytes = Bytes ? Bytes : 1;
  const int file = memfd_create("tovasel-pixel-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return nullptr;
  void* address = MAP_FAILED;
  if (ftruncate(file, static_cast<off_t>(bytes)) == 0)
    address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (address == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  return std::unique_ptr<TMemoryFileBlock>(new TMemoryFileBlock(file, static_cast<uint8_t*>(address), bytes));
}

TMemoryFileBlock::~TMemoryFileBlock() {
  munmap(FAddress, FMappedBytes);
  close(FFile);
}

int TMemoryFileBlock::HandOver() {
  if (!FHandedOver) {
    // A private mapping reads the file's own pages, so nothing is copied; MAP_FIXED swaps it in for the
    // shared one in one step, leaving no moment at which the block's address maps nothing. Read-only,
    // as a private writable mapping would count against the process's data limit and let a later
    // write go unnoticed by the receiver.
    if (mmap(FAddress, FMappedBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED, FFile, 0) == MAP_FAILED) return -1;
    FHandedOver = true;
  }
  return fcntl(FFile, F_DUPFD_CLOEXEC, 0);
}
