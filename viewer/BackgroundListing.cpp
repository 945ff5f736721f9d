/*
 * Runs each listing on a pool thread and posts its reports to this object's thread as queued
 * calls. Cancel bumps the generation counter, and Start begins under the new value. Every posted
 * call checks that its generation is still current, so a superseded listing's reports are dropped.
 * The shared flag makes that listing's own Work throw EListingCancelled at its next entry.
 */
#include "viewer/BackgroundListing.h"

#include <QMetaObject>

TBackgroundListing::TBackgroundListing() {
  // A superseded listing may still be inside one file or entry: the newer one does not wait for it.
  FPool.setMaxThreadCount(4);
}

TBackgroundListing::~TBackgroundListing() {
  Cancel();
  FPool.waitForDone();
}

void TBackgroundListing::Cancel() {
  // The worker holds its own copy of the flag, so setting it here still reaches the old Work after
  // this pointer is dropped.
  if (FCancelled) FCancelled->store(true);
  FCancelled.reset();
  ++FGeneration;
  FRunning = false;
}

void TBackgroundListing::HandBack(uint64_t Generation, std::function<void()> Call) {
  QMetaObject::invokeMethod(
      this,
      [this, Generation, Call = std::move(Call)] {
        if (Generation == FGeneration) Call();
      },
      Qt::QueuedConnection);
}

void TBackgroundListing::Start(TWork Work, THandlers Handlers) {
  Cancel();
  FCancelled = std::make_shared<std::atomic_bool>(false);
  FRunning = true;
  const uint64_t generation = FGeneration;
  auto handlers = std::make_shared<const THandlers>(std::move(Handlers));
  FPool.start([this, generation, handlers, cancelled = FCancelled, Work = std::move(Work)] {
    TListingReports reports;
    reports.Cancelled = [cancelled] { return cancelled->load(); };
    if (handlers->OnFirstKnown)
      reports.OnFirstKnown = [this, generation, handlers](const std::string& entry) {
        HandBack(generation, [handlers, entry] { handlers->OnFirstKnown(entry); });
      };
    if (handlers->OnCounted)
      reports.OnCounted = [this, generation, handlers](int32_t count) {
        HandBack(generation, [handlers, count] { handlers->OnCounted(count); });
      };
    try {
      // Only a Work that completes reaches OnListed, which also clears Running; a thrown
      // EListingCancelled ends the task with nothing handed back.
      auto listing = std::make_shared<TListing>(Work(reports));
      HandBack(generation, [this, handlers, listing] {
        FRunning = false;
        if (handlers->OnListed) handlers->OnListed(std::move(*listing));
      });
    } catch (const EListingCancelled&) {
      // Superseded: its results go nowhere.
    }
  });
}
