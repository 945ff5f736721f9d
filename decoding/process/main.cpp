// TovaselDecoder: the viewer's decoding process. The viewer starts it with its end of a socket as
// descriptor 3 and the module call slot as descriptor 4:
//
//   TovaselDecoder SCRATCH_FOLDER [--skip MODULE_FILE]...
//
// It loads the modules, removes what extractions of an earlier process left in the scratch folder,
// enters its sandbox, says it is ready (with the error that stopped the module search, if any) and
// then decodes one request at a time until the viewer closes the socket.

#include "MemoryLimit.h"
#include "ModuleSearch.h"
#include "PictureDecoding.h"
#include "Sandbox.h"
#include "decoding/DecodeProtocol.h"
#include "decoding/ExtractedEntry.h"
#include "decoding/ModuleCallSlot.h"
#include "decoding/SocketPackets.h"
#include "platform/kernel/LocalMemory.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

TModuleCallSlot* CallSlot = nullptr;

void NoteModuleCall(const TSPI& Module) { CallSlot->Note(Module.FileName()); }

bool StartedByTheViewer() {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(kDecoderSocketFd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

void Serve(const std::string& ScratchFolder) {
  std::vector<uint8_t> packet;
  TUniqueFd ignored;
  while (ReceivePacket(kDecoderSocketFd, packet, ignored) == TReceived::Packet) {
    const TDecodeRequest request = DecodeRequest(packet);
    TUniqueFd pixels;
    const TDecodeReply reply = DecodePicture(request, ScratchFolder, pixels);
    CallSlot->Clear();
    SendPacket(kDecoderSocketFd, EncodeReply(reply), pixels.Get());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !StartedByTheViewer()) {
    std::fprintf(stderr, "TovaselDecoder is started by the viewer: TovaselDecoder SCRATCH_FOLDER [--skip MODULE]...\n");
    return 2;
  }
  const std::string scratchFolder = argv[1];
  std::vector<std::string> skipped;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--skip") == 0) skipped.push_back(argv[i + 1]);
  try {
    LimitDecoderMemory();
    // The modules' pixel blocks then go to the viewer as they are, not copied.
    LocalKeepLargeBlocksInMemoryFiles(kDecoderMemoryFileBudget);
    TModuleCallSlot slot(kDecoderCallSlotFd);
    CallSlot = &slot;
    SetSPICallWatch(&NoteModuleCall);
    TSPIs registry;
    TDecoderReady ready;
    ready.SearchError = SearchModules(registry, skipped);
    slot.Clear();
    // The scratch folder stays while the process runs: Landlock knows it by the folder opened now.
    TExtractedEntry::RemoveLeftovers(scratchFolder);
    std::error_code error;
    std::filesystem::create_directories(scratchFolder, error);
    ready.SandboxRules = EnterSandbox(scratchFolder);
    SendPacket(kDecoderSocketFd, EncodeReady(ready));
    Serve(scratchFolder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "TovaselDecoder: %s\n", error.what());
    return 1;
  }
  return 0;
}
