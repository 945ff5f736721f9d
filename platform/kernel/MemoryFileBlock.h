#pragma once
// A local block kept in a memory file mapped shared, so that another process can be handed the very
// memory a module wrote its pixels into (the decoding process hands its pictures to the viewer so).

#include <cstddef>
#include <cstdint>
#include <memory>

class TMemoryFileBlock {
public:
  // A block of Bytes bytes (at least one), zeroed as every fresh page of a memory file is; nullptr
  // when no memory file or mapping can be had.
  static std::unique_ptr<TMemoryFileBlock> Make(size_t Bytes);
  ~TMemoryFileBlock();
  TMemoryFileBlock(const TMemoryFileBlock&) = delete;
  TMemoryFileBlock& operator=(const TMemoryFileBlock&) = delete;

  uint8_t* Address() const { return FAddress; }

  // A new descriptor of the memory file, for the block to be handed over; -1 when it cannot be had.
  // The block's own mapping here becomes private and read-only first, at the same address and with
  // the same contents, so that no writable shared mapping of the file is left in this process: the
  // receiver can then seal the file against writes and trust that the pixels never change. From
  // here on the block is read, not written.
  int HandOver();

private:
  TMemoryFileBlock(int File, uint8_t* Address, size_t MappedBytes) : FFile(File), FAddress(Address), FMappedBytes(MappedBytes) {}

  int FFile;
  uint8_t* FAddress;
  size_t FMappedBytes;
  bool FHandedOver = false;
};
