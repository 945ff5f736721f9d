#pragma once
// Runs a listing on a thread of its own and hands what it says back to the thread that started it, so
// that a large folder or archive never keeps the window from showing and answering. A newer listing
// supersedes the one running: nothing of the older one arrives after the newer one starts.

#include "viewer/Listing.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TBackgroundListing : public QObject {
public:
  // Called on the starting thread, in the order the listing said them; OnListed last.
  struct THandlers {
    std::function<void(const std::string& Entry)> OnFirstKnown;
    std::function<void(int32_t Count)> OnCounted;
    std::function<void(TListing Listing)> OnListed;
  };
  using TWork = std::function<TListing(const TListingReports& Reports)>;

  TBackgroundListing();
  // Cancels what runs and waits for its thread to let go (at most one file or entry's check).
  ~TBackgroundListing() override;
  TBackgroundListing(const TBackgroundListing&) = delete;
  TBackgroundListing& operator=(const TBackgroundListing&) = delete;

  // Runs Work, cancelling the listing that ran before.
  void Start(TWork Work, THandlers Handlers);
  // Stops the listing that runs; none of its handlers is called any more.
  void Cancel();
  // Whether a listing was started and has not yet handed back its result.
  bool Running() const { return FRunning; }

private:
  // Runs Call on this object's thread, unless the listing Generation was superseded by then.
  void HandBack(uint64_t Generation, std::function<void()> Call);

  QThreadPool FPool;
  std::shared_ptr<std::atomic_bool> FCancelled;
  uint64_t FGeneration = 0;
  bool FRunning = false;
};
