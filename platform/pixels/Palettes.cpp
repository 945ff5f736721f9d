/*
 * Stores each logical palette as its own copy of the entries in a handle table that owns it, so
 * the caller's LOGPALETTE need not outlive CreatePalette. CopyPalette reads the entries back
 * through GetPaletteEntries and builds a new palette from them; a bad handle yields no entries and
 * so returns 0.
 */
#include "platform/pixels/Palettes.h"

#include "platform/kernel/HandleTable.h"

#include <algorithm>
#include <vector>

namespace {

struct TPaletteObject {
  std::vector<PALETTEENTRY> Entries;
};

THandleTable<TPaletteObject>& PaletteTable() {
  // Never destroyed: objects with static storage may still free their handles at exit.
  static auto* const table = new THandleTable<TPaletteObject>;
  return *table;
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE& logPalette) {
  if (logPalette.palNumEntries == 0 || logPalette.palNumEntries > 256) return 0;
  auto object = std::make_unique<TPaletteObject>();
  object->Entries.assign(logPalette.palPalEntry, logPalette.palPalEntry + logPalette.palNumEntries);
  return PaletteTable().Add(std::move(object));
}

bool DeleteObject(HPALETTE palette) { return PaletteTable().Remove(palette) != nullptr; }

uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, PALETTEENTRY* entries) {
  const TPaletteObject* object = PaletteTable().Find(palette);
  if (!object) return 0;
  const uint32_t size = static_cast<uint32_t>(object->Entries.size());
  if (!entries) return size;
  // With start 2 and count 10 on a 4-entry palette, 2 entries are copied; a start of 4 or more
  // copies none.
  if (start >= size) return 0;
  const uint32_t n = std::min(count, size - start);
  std::copy_n(object->Entries.begin() + start, n, entries);
  return n;
}

HPALETTE CopyPalette(HPALETTE palette) {
  LOGPALETTE copy{0x300, 0, {}};
  // 256 entries always fit, since CreatePalette never stores more.
  copy.palNumEntries = static_cast<uint16_t>(GetPaletteEntries(palette, 0, 256, copy.palPalEntry));
  return copy.palNumEntries ? CreatePalette(copy) : 0;
}

uint32_t LivePaletteObjects() { return static_cast<uint32_t>(PaletteTable().LiveCount()); }
