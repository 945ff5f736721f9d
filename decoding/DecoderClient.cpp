/*
 * Runs pictures through a separate decoding process one request at a time. Requests wait in
 * FQueue; SendNext sends the front one only once the process has sent its Ready message and
 * nothing is in flight, and each reply frees the slot for the next. FTimeLimit bounds both
 * start-up and each request; when it passes or the process breaks the protocol, Kill sends
 * SIGKILL, and ProcessEnded, driven by the end notifier, collects the process, counts a crash
 * against the module noted in the call slot, launches a new one and fails the lost request. A
 * process that ends before becoming ready with no module noted marks the client broken, after
 * which every request fails with a stored message.
 */
#include "DecoderClient.h"

#include "ExtractedEntry.h"
#include "MappedPicture.h"
#include "SocketPackets.h"
#include "platform/files/ProgramFolders.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

namespace {

constexpr const char* kDecoderProgram = "TovaselDecoder";

TDecodedPicture Undecodable(TDecodeId Id, const std::string& Message) {
  TDecodedPicture picture;
  picture.Id = Id;
  picture.Message = Message;
  return picture;
}

}  // namespace

TStartedDecoder TDecoderClient::Start(TDecoderOptions Options) {
  // With no program given, the decoder is looked for beside the viewer's own executable.
  if (Options.Program.empty()) Options.Program = ExecutableFolder() + "/" + kDecoderProgram;
  // The call slot is created first because its descriptor is passed to LaunchDecoder; the
  // constructor builds FCallSlot over that same descriptor.
  TStartedDecoder started{std::move(Options), TModuleCallSlot::Create(), {}};
  started.Process = LaunchDecoder(started.Options.Program, {started.Options.ScratchFolder}, started.CallSlotFd.Get());
  return started;
}

TDecoderClient::TDecoderClient(TStartedDecoder Started, QObject* Parent)
    : QObject(Parent), FOptions(std::move(Started.Options)), FCallSlotFd(std::move(Started.CallSlotFd)) {
  FCallSlot = std::make_unique<TModuleCallSlot>(FCallSlotFd.Get());
  FTimeLimit.setSingleShot(true);
  connect(&FTimeLimit, &QTimer::timeout, this, [this] { TimeLimitPassed(); });
  Watch(std::move(Started.Process));
}

TDecoderClient::TDecoderClient(TDecoderOptions Options, QObject* Parent) : TDecoderClient(Start(std::move(Options)), Parent) {}

TDecoderClient::~TDecoderClient() {
  FSocketNotifier.reset();
  FEndNotifier.reset();
  if (FProcess.Pid > 0) {
    // Blocks until the process is collected; no Done callback runs for queued or in-flight
    // requests.
    kill(FProcess.Pid, SIGKILL);
    waitpid(FProcess.Pid, nullptr, 0);
  }
  // The process may have been cut off in the middle of an extraction.
  TExtractedEntry::RemoveLeftovers(FOptions.ScratchFolder);
}

std::vector<std::string> TDecoderClient::ProcessArguments() const {
  std::vector<std::string> arguments{FOptions.ScratchFolder};
  // Each module skipped after repeated crashes is passed as a "--skip" pair.
  for (const std::string& module : FSkipped) {
    arguments.push_back("--skip");
    arguments.push_back(module);
  }
  return arguments;
}

void TDecoderClient::Launch() {
  // Cleared so a module noted by the previous process is not blamed when the new one ends.
  FCallSlot->Clear();
  Watch(LaunchDecoder(FOptions.Program, ProcessArguments(), FCallSlotFd.Get()));
}

void TDecoderClient::Watch(TLaunchedDecoder Process) {
  // Every new process starts unready; requests wait until its Ready message arrives.
  FReady = false;
  FCutOff = false;
  FSandboxRules = 0;
  FProcess = std::move(Process);
  FSocketNotifier = std::make_unique<QSocketNotifier>(FProcess.Socket.Get(), QSocketNotifier::Read);
  connect(FSocketNotifier.get(), &QSocketNotifier::activated, this, [this] { Readable(); });
  FEndNotifier = std::make_unique<QSocketNotifier>(FProcess.Ended.Get(), QSocketNotifier::Read);
  connect(FEndNotifier.get(), &QSocketNotifier::activated, this, [this] { ProcessEnded(); });
  // Loading the modules runs their code too, and a module may loop there as well.
  FTimeLimit.start(FOptions.TimeLimitMs);
}

TDecodeId TDecoderClient::Decode(const std::string& Path, TDecodeSize Size, TDone Done) {
  TDecodeRequest request;
  request.Path = Path;
  request.Size = Size;
  return Enqueue(std::move(request), std::move(Done));
}

TDecodeId TDecoderClient::DecodeEntry(const std::string& Archive, const std::string& Entry, TDecodeSize Size, TDone Done) {
  TDecodeRequest request;
  request.Path = Archive;
  request.Entry = Entry;
  request.FromArchive = true;
  request.Size = Size;
  return Enqueue(std::move(request), std::move(Done));
}

TDecodeId TDecoderClient::Enqueue(TDecodeRequest Request, TDone Done) {
  Request.Id = FNextId++;
  const TDecodeId id = Request.Id;
  FQueue.push_back(TPending{std::move(Request), std::move(Done)});
  // Answered from the event loop, never from inside this call, even when there is nothing to wait for.
  QTimer::singleShot(0, this, [this] {
    // Once broken, a new request fails with the stored message instead of waiting for a process.
    if (FBroken) FailEverything(FBrokenMessage);
    else SendNext();
  });
  return id;
}

void TDecoderClient::Cancel(TDecodeId Id) {
  // A request already sent cannot be withdrawn: it keeps the slot until its reply or the process's
  // end, and its answer is dropped.
  if (FInFlight && FInFlight->Request.Id == Id) {
    FInFlightCancelled = true;
    return;
  }
  std::erase_if(FQueue, [Id](const TPending& pending) { return pending.Request.Id == Id; });
}

void TDecoderClient::SendNext() {
  // Sends only to a ready process with the slot free and something waiting.
  if (!FReady || FInFlight || FQueue.empty()) return;
  FInFlight = std::move(FQueue.front());
  FQueue.pop_front();
  FInFlightCancelled = false;
  try {
    SendPacket(FProcess.Socket.Get(), EncodeRequest(FInFlight->Request));
  } catch (const EDecodeProtocol&) {
    // A process that cannot take a request is ending or is ended; the next one gets the request.
    FQueue.push_front(std::move(*FInFlight));
    FInFlight.reset();
    Kill();
    return;
  }
  // Restarted for each request, so every request gets the full TimeLimitMs.
  FTimeLimit.start(FOptions.TimeLimitMs);
}

void TDecoderClient::Readable() {
  std::vector<uint8_t> packet;
  // Drains every waiting packet, one message each, until none is left.
  while (FSocketNotifier) {
    TUniqueFd pixels;
    TReceived received;
    try {
      received = ReceivePacket(FProcess.Socket.Get(), packet, pixels);
    } catch (const EDecodeProtocol&) {
      Kill();
      return;
    }
    if (received == TReceived::NothingYet) return;
    if (received == TReceived::Closed) {
      // The process is ending; its end is handled when it has ended.
      FSocketNotifier->setEnabled(false);
      return;
    }
    try {
      Received(packet, std::move(pixels));
    } catch (const EDecodeProtocol&) {
      Kill();  // a process that breaks the protocol is not trusted with another request
      return;
    }
  }
}

void TDecoderClient::Received(const std::vector<uint8_t>& Packet, TUniqueFd Pixels) {
  // A Request sent by the process, or a kind matching no case, falls through to the throw below.
  switch (MessageKind(Packet)) {
    case TDecodeMessageKind::Ready: {
      if (FReady) throw EDecodeProtocol("a second ready message");
      const TDecoderReady ready = DecodeReady(Packet);
      FReady = true;
      FTimeLimit.stop();
      FSandboxRules = ready.SandboxRules;
      const bool first = !FEverReady;
      FEverReady = true;
      // Reported only for the first process; relaunched processes report nothing.
      if (first && OnModulesSearched) OnModulesSearched(ready.SearchError);
      SendNext();
      return;
    }
    case TDecodeMessageKind::Reply: {
      const TDecodeReply reply = DecodeReply(Packet);
      // A cancelled request stays in flight, so its reply still matches here.
      if (!FInFlight || reply.Id != FInFlight->Request.Id) throw EDecodeProtocol("an answer to no request");
      TDecodedPicture picture;
      picture.Id = reply.Id;
      picture.Outcome = reply.Outcome;
      picture.Message = reply.Message;
      if (reply.Outcome == TDecodeOutcome::Decoded) {
        if (!Pixels.Valid()) throw EDecodeProtocol("a decoded picture without pixels");
        if (reply.PixelFormat > pfCustom) throw EDecodeProtocol("an unknown pixel format");
        picture.Image = MapDecodedPicture(std::move(Pixels), reply);
        picture.PixelFormat = static_cast<TPixelFormat>(reply.PixelFormat);
        picture.Palette = reply.Palette;
      }
      FTimeLimit.stop();
      TPending done = std::move(*FInFlight);
      FInFlight.reset();
      // Read before SendNext, which resets the flag for the next request.
      const bool cancelled = FInFlightCancelled;
      // The next request is sent before Done runs, so the process works while the viewer handles
      // this picture.
      SendNext();
      if (!cancelled) Answer(done, picture);
      return;
    }
    case TDecodeMessageKind::Request: break;
  }
  throw EDecodeProtocol("a message the viewer does not take");
}

void TDecoderClient::Answer(TPending& Pending, TDecodedPicture& Picture) {
  if (Pending.Done) Pending.Done(Picture);
}

void TDecoderClient::TimeLimitPassed() {
  FCutOff = true;
  Kill();
}

void TDecoderClient::Kill() {
  FTimeLimit.stop();
  if (FSocketNotifier) FSocketNotifier->setEnabled(false);
  // Only signals; the cleanup happens in ProcessEnded once the end notifier fires.
  if (FProcess.Pid > 0) kill(FProcess.Pid, SIGKILL);
}

void TDecoderClient::ProcessEnded() {
  // What the process said before it ended counts: its end may be seen before its last answer is read.
  if (FSocketNotifier && FSocketNotifier->isEnabled()) Readable();
  FEndNotifier.reset();
  FSocketNotifier.reset();
  FTimeLimit.stop();
  waitpid(FProcess.Pid, nullptr, 0);  // it has ended: this only collects it
  FProcess = TLaunchedDecoder();
  const std::string module = FCallSlot->Module();
  const bool wasReady = FReady;
  FReady = false;
  // Counted whenever the slot names a module, whether the process crashed or was cut off by the
  // time limit.
  if (!module.empty()) CountCrash(module);

  if (!wasReady && module.empty()) {
    // It died on its own before it could take a request: starting it again would not help.
    FBroken = true;
    FBrokenMessage = "the decoding process could not be started (" + FOptions.Program + ")";
  } else {
    try {
      Launch();
    } catch (const EDecodeProtocol& error) {
      FBroken = true;
      FBrokenMessage = error.Message();
    }
  }

  std::optional<TPending> lost = std::move(FInFlight);
  FInFlight.reset();
  const bool cancelled = FInFlightCancelled;
  if (lost && !cancelled) {
    // With a TimeLimitMs of 2500, integer division gives "longer than 2 s".
    const std::string why = FCutOff ? "the decoding took longer than " + std::to_string(FOptions.TimeLimitMs / 1000) + " s"
                                    : "the decoding process ended while decoding";
    TDecodedPicture picture = Undecodable(lost->Request.Id, module.empty() ? why : why + " in " + module);
    Answer(*lost, picture);
  }
  // Queued requests fail now; later ones fail in Enqueue's queued callback.
  if (FBroken) FailEverything(FBrokenMessage);
}

void TDecoderClient::CountCrash(const std::string& Module) {
  const int crashes = ++FCrashes[Module];
  // The module joins FSkipped once; it takes effect at the next Launch, through ProcessArguments.
  if (crashes >= kCrashesBeforeSkipping && std::find(FSkipped.begin(), FSkipped.end(), Module) == FSkipped.end())
    FSkipped.push_back(Module);
}

void TDecoderClient::FailEverything(const std::string& Message) {
  // Moved out first, so a Done callback that enqueues adds to an empty queue and not to the one
  // being iterated.
  std::deque<TPending> failed = std::move(FQueue);
  FQueue.clear();
  for (TPending& pending : failed) {
    TDecodedPicture picture = Undecodable(pending.Request.Id, Message);
    Answer(pending, picture);
  }
}
