/*
 * Keeps a page-sized memory file laid out as a length and a name. The process maps it and writes
 * the module's name there; the viewer maps the same file and reads it, even after the writer is
 * gone.
 */
#include "ModuleCallSlot.h"

#include "DecodeProtocol.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kSlotBytes = 4096;
constexpr size_t kNameRoom = kSlotBytes - sizeof(uint32_t);

struct TSlot {
  std::atomic<uint32_t> Length;
  char Name[kNameRoom];
};
static_assert(sizeof(TSlot) == kSlotBytes);

}  // namespace

TUniqueFd TModuleCallSlot::Create() {
  TUniqueFd fd(memfd_create("tovasel-module-call", MFD_CLOEXEC));
  if (!fd.Valid() || ftruncate(fd.Get(), kSlotBytes) != 0)
    throw EDecodeProtocol(std::string("cannot make the module call slot: ") + std::strerror(errno));
  return fd;
}

TModuleCallSlot::TModuleCallSlot(int Fd) {
  void* page = mmap(nullptr, kSlotBytes, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  if (page == MAP_FAILED) throw EDecodeProtocol(std::string("cannot map the module call slot: ") + std::strerror(errno));
  FPage = page;
}

TModuleCallSlot::~TModuleCallSlot() { munmap(FPage, kSlotBytes); }

void TModuleCallSlot::Note(const std::string& Module) {
  auto* slot = static_cast<TSlot*>(FPage);
  const size_t length = std::min(Module.size(), kNameRoom);
  // Length drops to 0 before the bytes change and is stored with release after them, so a reader
  // that acquires a nonzero length sees the whole name. A name longer than 4092 bytes is cut
  // there.
  slot->Length.store(0, std::memory_order_relaxed);
  std::memcpy(slot->Name, Module.data(), length);
  slot->Length.store(static_cast<uint32_t>(length), std::memory_order_release);
}

void TModuleCallSlot::Clear() { static_cast<TSlot*>(FPage)->Length.store(0, std::memory_order_release); }

std::string TModuleCallSlot::Module() const {
  const auto* slot = static_cast<const TSlot*>(FPage);
  const size_t length = std::min<size_t>(slot->Length.load(std::memory_order_acquire), kNameRoom);
  return std::string(slot->Name, length);
}
