#pragma once
// What the viewer holds of the pictures decoded ahead: the entries beside the shown one in the
// direction of travel, and the one behind, bounded by a count and by a memory budget. A picture
// larger than the budget is never held: a 100-megapixel scan is decoded when it is shown, not ahead.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TAheadRange {
  int Ahead = 2;
  int Behind = 1;
};

// The list indexes worth decoding ahead after Shown was shown, moving by Direction (+1 or -1) in a
// list of Count entries: Range.Ahead entries in the direction of travel first, then Range.Behind
// entries behind. With Wraps the list goes round at both ends, else it stops there. Shown itself and
// repeats are left out.
std::vector<int32_t> EntriesAhead(int32_t Shown, int Direction, int32_t Count, bool Wraps, TAheadRange Range);

template <class TPicture>
class TPicturesAhead {
public:
  TPicturesAhead(size_t MaxCount, uint64_t MaxBytes) : FMaxCount(MaxCount), FMaxBytes(MaxBytes) {}

  // Holds Picture under Key unless that would go beyond the count or the budget; false then.
  bool Put(const std::string& Key, TPicture Picture, uint64_t Bytes) {
    Drop(Key);
    if (FHeld.size() >= FMaxCount || Bytes > FMaxBytes - FBytes) return false;
    FHeld.emplace(Key, THeld{std::move(Picture), Bytes});
    FBytes += Bytes;
    return true;
  }
  std::optional<TPicture> Find(const std::string& Key) const {
    const auto held = FHeld.find(Key);
    if (held == FHeld.end()) return std::nullopt;
    return held->second.Picture;
  }
  bool Holds(const std::string& Key) const { return FHeld.count(Key) > 0; }
  // Lets go of every picture whose key is not among Keys.
  void KeepOnly(const std::vector<std::string>& Keys) {
    for (auto held = FHeld.begin(); held != FHeld.end();) {
      if (std::find(Keys.begin(), Keys.end(), held->first) != Keys.end()) {
        ++held;
        continue;
      }
      FBytes -= held->second.Bytes;
      held = FHeld.erase(held);
    }
  }
  void Clear() {
    FHeld.clear();
    FBytes = 0;
  }
  size_t Count() const { return FHeld.size(); }
  uint64_t Bytes() const { return FBytes; }

private:
  struct THeld {
    TPicture Picture;
    uint64_t Bytes;
  };

  void Drop(const std::string& Key) {
    const auto held = FHeld.find(Key);
    if (held == FHeld.end()) return;
    FBytes -= held->second.Bytes;
    FHeld.erase(held);
  }

  size_t FMaxCount;
  uint64_t FMaxBytes;
  uint64_t FBytes = 0;
  std::map<std::string, THeld> FHeld;
};
