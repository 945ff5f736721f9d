/*
 * Encodes and decodes the three message kinds as flat byte vectors: a uint32 kind tag, then
 * fixed-size fields copied byte for byte in the machine's own layout, texts as a uint32 length
 * followed by their bytes, and colour tables as a uint32 count followed by uint32 entries. TWriter
 * appends fields and TReader walks a cursor over a received message, raising EDecodeProtocol when
 * a field runs past the end, a length or enumeration is out of range, or bytes are left over. Each
 * Decode function reads fields in exactly the order its Encode counterpart writes them, so one
 * cannot change without the other.
 */
#include "DecodeProtocol.h"

#include <cstring>
#include <type_traits>

namespace {

// A request at this limit for both paths takes 4 + 8 + 1 + 1 + 4 + 16384 + 4 + 16384 = 32786
// bytes, within kMaxDecodeMessage.
constexpr size_t kMaxPathBytes = 16 * 1024;
constexpr size_t kMaxText = 8 * 1024;
// With two tables of 256 entries, a reply spends 2 × (4 + 1024) = 2056 bytes on colours.
constexpr size_t kMaxColors = 256;

class TWriter {
public:
  // The kind tag goes first, so MessageKind and TReader's constructor find it at offset 0.
  explicit TWriter(TDecodeMessageKind Kind) { Put(static_cast<uint32_t>(Kind)); }
  template <class T>
  void Put(T Value) {
    // The value's raw bytes are copied as they lie in memory, with no byte-order conversion.
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&Value);
    FBytes.insert(FBytes.end(), bytes, bytes + sizeof(T));
  }
  void PutText(const std::string& Text, size_t Limit) {
    // Raises rather than truncating; EncodeReply cuts Message to the limit itself before calling
    // this.
    if (Text.size() > Limit) throw EDecodeProtocol("a text of " + std::to_string(Text.size()) + " bytes is too long to send");
    Put(static_cast<uint32_t>(Text.size()));
    FBytes.insert(FBytes.end(), Text.begin(), Text.end());
  }
  std::vector<uint8_t> Take() { return std::move(FBytes); }

private:
  std::vector<uint8_t> FBytes;
};

class TReader {
public:
  // Reading the tag here means a message of another kind, or one shorter than 4 bytes, raises
  // before any field is read; Bytes is held by reference and must outlive the reader.
  TReader(const std::vector<uint8_t>& Bytes, TDecodeMessageKind Kind) : FBytes(Bytes) {
    if (Get<uint32_t>() != static_cast<uint32_t>(Kind)) throw EDecodeProtocol("a message of another kind");
  }
  template <class T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    // FAt never exceeds the size, so the subtraction cannot wrap: with 10 bytes and FAt at 8, a
    // uint32 needs 4 but 2 remain, and this raises.
    if (FBytes.size() - FAt < sizeof(T)) throw EDecodeProtocol("a message cut short");
    T value;
    std::memcpy(&value, FBytes.data() + FAt, sizeof(T));
    FAt += sizeof(T);
    return value;
  }
  std::string GetText(size_t Limit) {
    const uint32_t size = Get<uint32_t>();
    // A length passing the limit raises even when the message holds that many bytes.
    if (size > Limit || FBytes.size() - FAt < size) throw EDecodeProtocol("a text longer than its message");
    std::string text(reinterpret_cast<const char*>(FBytes.data() + FAt), size);
    FAt += size;
    return text;
  }
  void End() const {
    // Leftover bytes mean the two sides disagree on the fields, which is treated as an error.
    if (FAt != FBytes.size()) throw EDecodeProtocol("a message longer than its content");
  }

private:
  const std::vector<uint8_t>& FBytes;
  size_t FAt = 0;
};

}  // namespace

std::vector<uint8_t> EncodeRequest(const TDecodeRequest& Request) {
  TWriter writer(TDecodeMessageKind::Request);
  writer.Put(Request.Id);
  writer.Put(static_cast<uint8_t>(Request.FromArchive));
  writer.Put(static_cast<uint8_t>(Request.Size));
  writer.PutText(Request.Path, kMaxPathBytes);
  writer.PutText(Request.Entry, kMaxPathBytes);
  return writer.Take();
}

TDecodeRequest DecodeRequest(const std::vector<uint8_t>& Message) {
  TReader reader(Message, TDecodeMessageKind::Request);
  TDecodeRequest request;
  request.Id = reader.Get<TDecodeId>();
  request.FromArchive = reader.Get<uint8_t>() != 0;
  const auto size = reader.Get<uint8_t>();
  // Full, Reduced and ModulePreview are 0, 1 and 2, so any byte from 3 to 255 is rejected before
  // the cast.
  if (size > static_cast<uint8_t>(TDecodeSize::ModulePreview)) throw EDecodeProtocol("an unknown picture size");
  request.Size = static_cast<TDecodeSize>(size);
  request.Path = reader.GetText(kMaxPathBytes);
  request.Entry = reader.GetText(kMaxPathBytes);
  reader.End();
  return request;
}

std::vector<uint8_t> EncodeReady(const TDecoderReady& Ready) {
  TWriter writer(TDecodeMessageKind::Ready);
  writer.Put(Ready.SandboxRules);
  writer.PutText(Ready.SearchError, kMaxText);
  return writer.Take();
}

TDecoderReady DecodeReady(const std::vector<uint8_t>& Message) {
  TReader reader(Message, TDecodeMessageKind::Ready);
  TDecoderReady ready;
  ready.SandboxRules = reader.Get<uint32_t>();
  ready.SearchError = reader.GetText(kMaxText);
  reader.End();
  return ready;
}

std::vector<uint8_t> EncodeReply(const TDecodeReply& Reply) {
  TWriter writer(TDecodeMessageKind::Reply);
  writer.Put(Reply.Id);
  writer.Put(static_cast<uint32_t>(Reply.Outcome));
  writer.Put(Reply.Width);
  writer.Put(Reply.Height);
  writer.Put(Reply.BytesPerLine);
  writer.Put(Reply.ImageFormat);
  writer.Put(Reply.PixelFormat);
  for (const std::vector<uint32_t>* table : {&Reply.Colors, &Reply.Palette}) {
    if (table->size() > kMaxColors) throw EDecodeProtocol("a colour table of more than 256 colours");
    writer.Put(static_cast<uint32_t>(table->size()));
    for (uint32_t color : *table) writer.Put(color);
  }
  // A message that would not fit is cut: it only tells the user why.
  writer.PutText(Reply.Message.substr(0, kMaxText), kMaxText);
  return writer.Take();
}

TDecodeReply DecodeReply(const std::vector<uint8_t>& Message) {
  TReader reader(Message, TDecodeMessageKind::Reply);
  TDecodeReply reply;
  reply.Id = reader.Get<TDecodeId>();
  const uint32_t outcome = reader.Get<uint32_t>();
  // Outcomes run from Decoded (0) to ArchiveError (2); anything larger is rejected.
  if (outcome > static_cast<uint32_t>(TDecodeOutcome::ArchiveError)) throw EDecodeProtocol("an unknown outcome");
  reply.Outcome = static_cast<TDecodeOutcome>(outcome);
  reply.Width = reader.Get<int32_t>();
  reply.Height = reader.Get<int32_t>();
  reply.BytesPerLine = reader.Get<int64_t>();
  reply.ImageFormat = reader.Get<uint32_t>();
  reply.PixelFormat = reader.Get<uint32_t>();
  for (std::vector<uint32_t>* table : {&reply.Colors, &reply.Palette}) {
    const uint32_t colors = reader.Get<uint32_t>();
    // The count is bounded before the loop, so a forged count cannot grow the table past 256; each
    // Get still checks the remaining bytes.
    if (colors > kMaxColors) throw EDecodeProtocol("a colour table of more than 256 colours");
    for (uint32_t i = 0; i < colors; ++i) table->push_back(reader.Get<uint32_t>());
  }
  reply.Message = reader.GetText(kMaxText);
  reader.End();
  return reply;
}

// Only the tag is read and not checked against the known kinds; callers dispatch on it and reject
// kinds they do not take.
TDecodeMessageKind MessageKind(const std::vector<uint8_t>& Message) {
  if (Message.size() < sizeof(uint32_t)) throw EDecodeProtocol("a message without a kind");
  uint32_t kind;
  std::memcpy(&kind, Message.data(), sizeof kind);
  return static_cast<TDecodeMessageKind>(kind);
}
