#include "SealedPixels.h"

#include "decoding/DecodeProtocol.h"
#include "platform/kernel/LocalMemory.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// The memory file of the local block the image's rows are, sealed; invalid when they are not in one.
TUniqueFd SealedBlock(const QImage& Image) {
  TUniqueFd fd(LocalBlockMemoryFile(Image.constBits(), static_cast<size_t>(Image.sizeInBytes())));
  if (fd.Valid() && fcntl(fd.Get(), F_ADD_SEALS, kSeals) != 0) return TUniqueFd();
  return fd;
}

TUniqueFd SealedCopy(const QImage& Image) {
  const auto bytes = static_cast<size_t>(Image.sizeInBytes());
  TUniqueFd fd(memfd_create("tovasel-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd.Valid() || ftruncate(fd.Get(), static_cast<off_t>(bytes)) != 0)
    throw EDecodeProtocol(std::string("cannot make room for the decoded pixels: ") + std::strerror(errno));
  void* rows = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  if (rows == MAP_FAILED) throw EDecodeProtocol(std::string("cannot map room for the decoded pixels: ") + std::strerror(errno));
#ifdef MADV_POPULATE_WRITE
  // Fresh shared pages cost more than the copy itself when faulted in one by one (a 72 MB picture:
  // ~100 ms against ~73 ms made present in bulk first, here); a kernel that cannot populate faults.
  madvise(rows, bytes, MADV_POPULATE_WRITE);
#endif
  std::memcpy(rows, Image.constBits(), bytes);
  // The write seal holds only once no writable mapping is left.
  munmap(rows, bytes);
  if (fcntl(fd.Get(), F_ADD_SEALS, kSeals) != 0)
    throw EDecodeProtocol(std::string("cannot seal the decoded pixels: ") + std::strerror(errno));
  return fd;
}

}  // namespace

TUniqueFd SealedPixels(const QImage& Image) {
  TUniqueFd block = SealedBlock(Image);
  return block.Valid() ? std::move(block) : SealedCopy(Image);
}
