#pragma once
// TDecoderClient: the viewer's side of its decoding process, on the caller's thread and driven by its
// event loop; nothing in it ever waits for the process. It starts the process, hands it one request
// at a time from a queue, and calls each request's handler with the decoded picture (pixels shared,
// not copied) or with why there is none. A request can be cancelled: a queued one is dropped, the
// answer to one in progress is thrown away.
//
// The process is expendable. When it dies (a module crashed it), or a request or the loading of the
// modules runs past the time limit (a module loops), it is killed and started again; the request it was on counts as
// undecodable and the queued ones go to the new process. A module in whose call the process died
// on kCrashesBeforeSkipping requests is left out of every process started after that, for as long as
// this client lives. The requests need not come in a row: pictures ahead are decoded between them, so
// a module that crashes on every picture of its kind would otherwise never be left out.

#include "DecodedPicture.h"
#include "DecoderLaunch.h"
#include "ModuleCallSlot.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Four times the slowest decode a user may wait for (a 100-megapixel PNG: some 2.5 s on this shared
// 2-core machine, where 12 megapixels take 0.28 s), so a slow machine or a busy moment never cuts a
// real picture off, yet short enough that a looping module costs its picture quickly. The window
// stays responsive meanwhile in any case.
constexpr int kDecodeTimeLimitMs = 10000;
constexpr int kCrashesBeforeSkipping = 3;

struct TDecoderOptions {
  // The decoding process's executable; beside the running program when empty.
  std::string Program;
  // Where ZIP entries are extracted; the only folder the process may write to.
  std::string ScratchFolder;
  int TimeLimitMs = kDecodeTimeLimitMs;
};

// A decoding process started before there is an application (and so an event loop) to watch it: the
// program starts it first of all, so that it loads its modules while the application and the window
// are made, and a client takes it over then.
struct TStartedDecoder {
  TDecoderOptions Options;
  TUniqueFd CallSlotFd;
  TLaunchedDecoder Process;
};

class TDecoderClient : public QObject {
public:
  using TDone = std::function<void(TDecodedPicture& Picture)>;

  // Raises EDecodeProtocol when the process cannot be started at all. Needs no application.
  static TStartedDecoder Start(TDecoderOptions Options);
  // Takes over a process started before.
  explicit TDecoderClient(TStartedDecoder Started, QObject* Parent = nullptr);
  // Starts the process at once; raises EDecodeProtocol when it cannot be started at all.
  explicit TDecoderClient(TDecoderOptions Options, QObject* Parent = nullptr);
  // Kills the process and clears what it left in the scratch folder.
  ~TDecoderClient() override;
  TDecoderClient(const TDecoderClient&) = delete;
  TDecoderClient& operator=(const TDecoderClient&) = delete;

  TDecodeId Decode(const std::string& Path, TDecodeSize Size, TDone Done);
  TDecodeId DecodeEntry(const std::string& Archive, const std::string& Entry, TDecodeSize Size, TDone Done);
  // Done is not called for a cancelled request. Unknown and finished ids are ignored.
  void Cancel(TDecodeId Id);

  // Called once, when the first process is ready, with the error that stopped its module search
  // (empty when none did): the window reports it as it reported its own search's.
  std::function<void(const std::string& SearchError)> OnModulesSearched;

  // The TSandboxRule bits of the running process; 0 until it is ready.
  uint32_t SandboxRules() const { return FSandboxRules; }
  // The modules left out, by file name.
  const std::vector<std::string>& SkippedModules() const { return FSkipped; }

private:
  struct TPending {
    TDecodeRequest Request;
    TDone Done;
  };

  TDecodeId Enqueue(TDecodeRequest Request, TDone Done);
  void Launch();
  void Watch(TLaunchedDecoder Process);
  std::vector<std::string> ProcessArguments() const;
  void SendNext();
  void Readable();
  void Received(const std::vector<uint8_t>& Packet, TUniqueFd Pixels);
  void Answer(TPending& Pending, TDecodedPicture& Picture);
  void TimeLimitPassed();
  void Kill();
  void ProcessEnded();
  void CountCrash(const std::string& Module);
  void FailEverything(const std::string& Message);

  TDecoderOptions FOptions;
  TUniqueFd FCallSlotFd;
  std::unique_ptr<TModuleCallSlot> FCallSlot;
  TLaunchedDecoder FProcess;
  std::unique_ptr<QSocketNotifier> FSocketNotifier;
  std::unique_ptr<QSocketNotifier> FEndNotifier;
  QTimer FTimeLimit;
  bool FReady = false;
  bool FEverReady = false;
  bool FCutOff = false;
  // The process could not be started or died before it was ready with no module to blame: it would
  // only die again, so every request fails from now on.
  bool FBroken = false;
  std::string FBrokenMessage;
  uint32_t FSandboxRules = 0;
  TDecodeId FNextId = 1;
  std::deque<TPending> FQueue;
  std::optional<TPending> FInFlight;
  bool FInFlightCancelled = false;
  std::map<std::string, int> FCrashes;
  std::vector<std::string> FSkipped;
};
