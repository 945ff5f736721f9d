#pragma once
// What the viewer and its decoding process say to each other over their socket (SOCK_SEQPACKET, one
// message a packet). The viewer asks for one picture at a time; the process answers once when it is
// ready and once for every request, the pixels of a decoded picture in a sealed memory file whose
// descriptor travels with the answer. Everything read from the other side is checked: the viewer
// trusts nothing a decoding process says, as a hostile picture may have taken that process over.

#include "platform/kernel/Exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

TV_DECLARE_EXCEPTION(EDecodeProtocol, Exception)

// The descriptors a decoding process finds open when it starts: its end of the socket, and the page
// where it notes the module it is calling (TModuleCallSlot).
constexpr int kDecoderSocketFd = 3;
constexpr int kDecoderCallSlotFd = 4;

// Room for the largest message: two paths and a colour table, with their lengths.
constexpr size_t kMaxDecodeMessage = 64 * 1024;

using TDecodeId = uint64_t;

// How much of a picture a request asks for.
enum class TDecodeSize : uint8_t {
  Full,
  // A reduced picture will do: a module's preview, else the full picture (for a thumbnail).
  Reduced,
  // A module's own preview or nothing, never a full decode in its place: what the window shows while
  // the full picture is decoded.
  ModulePreview,
};

// A file, or an entry of a ZIP file (Path names the archive then).
struct TDecodeRequest {
  TDecodeId Id = 0;
  std::string Path;
  std::string Entry;
  bool FromArchive = false;
  TDecodeSize Size = TDecodeSize::Full;
};

// Sandbox rules that hold in a decoding process (TDecoderReady::SandboxRules).
enum TSandboxRule : uint32_t {
  sbNoNetwork = 1u << 0,          // no socket of the internet families, no connect
  sbNoProcesses = 1u << 1,        // no new process, no exec; threads stay allowed
  sbWritesInScratch = 1u << 2,    // files are written below the scratch folder only (Landlock)
};

// Sent once, when the modules are loaded and the sandbox is up.
struct TDecoderReady {
  // What stopped the module search, as the registry raised it; empty when nothing did.
  std::string SearchError;
  uint32_t SandboxRules = 0;
};

enum class TDecodeOutcome : uint32_t {
  Decoded,
  // No module could decode the picture (or the decoding process died or was cut off on it).
  Undecodable,
  // The archive or the entry could not be read; Message says why, as the ZIP facility does.
  ArchiveError,
};

// The answer to one request. For a decoded picture the pixels are in the memory file sent with it:
// Height rows of BytesPerLine bytes from its start, in the QImage format ImageFormat, which is the
// layout TBitmap keeps for PixelFormat (TBitmap::TakeImage); Colors is the colour table of an
// indexed picture, Palette the entries (PALETTEENTRY, red in the low byte) of the palette the bitmap
// holds, if it holds one.
struct TDecodeReply {
  TDecodeId Id = 0;
  TDecodeOutcome Outcome = TDecodeOutcome::Undecodable;
  std::string Message;
  int32_t Width = 0;
  int32_t Height = 0;
  int64_t BytesPerLine = 0;
  uint32_t ImageFormat = 0;
  uint32_t PixelFormat = 0;
  std::vector<uint32_t> Colors;
  std::vector<uint32_t> Palette;
};

std::vector<uint8_t> EncodeRequest(const TDecodeRequest& Request);
std::vector<uint8_t> EncodeReady(const TDecoderReady& Ready);
std::vector<uint8_t> EncodeReply(const TDecodeReply& Reply);

enum class TDecodeMessageKind : uint32_t { Request = 1, Ready, Reply };

// The kind of a message; raises EDecodeProtocol for one too short to have one.
TDecodeMessageKind MessageKind(const std::vector<uint8_t>& Message);
// Each raises EDecodeProtocol for a message of another kind, cut short, or with values out of range.
TDecodeRequest DecodeRequest(const std::vector<uint8_t>& Message);
TDecoderReady DecodeReady(const std::vector<uint8_t>& Message);
TDecodeReply DecodeReply(const std::vector<uint8_t>& Message);
