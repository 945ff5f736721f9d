#pragma once
// One page shared by the viewer and its decoding process, where the process notes the module it is
// calling into (its file name) and clears it when the request is done. A page outlives the process
// that wrote it, so after a crash or a kill the viewer reads there which module took the process down.

#include "UniqueFd.h"

#include <string>

class TModuleCallSlot {
public:
  // A new, empty slot; raises EDecodeProtocol when no memory file can be had.
  static TUniqueFd Create();
  // Maps the slot of Fd (the descriptor stays the caller's).
  explicit TModuleCallSlot(int Fd);
  ~TModuleCallSlot();
  TModuleCallSlot(const TModuleCallSlot&) = delete;
  TModuleCallSlot& operator=(const TModuleCallSlot&) = delete;

  void Note(const std::string& Module);
  void Clear();
  // The module noted last; empty when none is. Whatever the other side wrote, the text stays in the page.
  std::string Module() const;

private:
  void* FPage = nullptr;
};
