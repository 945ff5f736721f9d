/*
 * Holds one descriptor, with -1 meaning none. A move transfers it, Reset closes the held one
 * before taking the new one, and Release hands it out without closing it.
 */
#pragma once
// A file descriptor owned until it is closed or released.

#include <unistd.h>

#include <utility>

class TUniqueFd {
public:
  TUniqueFd() = default;
  explicit TUniqueFd(int Fd) : FFd(Fd) {}
  ~TUniqueFd() { Reset(); }
  TUniqueFd(TUniqueFd&& Other) noexcept : FFd(Other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& Other) noexcept {
    // The self-check keeps a self-move from closing the descriptor.
    if (this != &Other) Reset(Other.Release());
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  int Release() { return std::exchange(FFd, -1); }
  void Reset(int Fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = Fd;
  }

private:
  int FFd = -1;
};
