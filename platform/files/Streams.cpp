/*
 * Implements the byte streams: the base class builds exact reads, exact writes, copying and sizing
 * on the virtual Read, Write and Seek. The memory streams keep their position in a field and share
 * SeekTarget, which clamps targets before the start to 0 and allows targets past the end.
 * TFileStream works on a POSIX descriptor through read, write, lseek and ftruncate, and closes it
 * in its destructor.
 */
#include "platform/files/Streams.h"

#include "platform/kernel/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Used by TFileStream, which has no size of its own: it seeks to the end and then back. This
// relies on Seek returning the new position.
int64_t TStream::GetSize() {
  const int64_t here = Seek(0, TSeekOrigin::soCurrent);
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of 0 never calls Read; any short read raises EReadError.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source from its start, so the source is rewound first; the size
  // is returned as the count copied.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer holds at most 1 MiB (1 << 20), so a 3 MiB copy takes three rounds; an empty source
  // gives an empty buffer and no rounds.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

namespace {

int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = position; break;
    case TSeekOrigin::soEnd: base = size; break;
  }
  // Positions before the start clamp to it; past the end is allowed, as on files.
  if (offset < 0 && base < -offset) return 0;
  if (offset > 0 && base > INT64_MAX - offset) return INT64_MAX;
  return base + offset;
}

}  // namespace

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count) {
  // A position past the end, which Seek allows, reads nothing.
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

// Returning 0 makes WriteBuffer raise EWriteError for any nonzero count.
int64_t TReadOnlyMemoryStream::Write(const void*, int64_t) { return 0; }

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(FPosition, FSize, offset, origin);
  return FPosition;
}

void TReadOnlyMemoryStream::SetSize(int64_t) { throw EWriteError("Stream write error"); }

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = GetSize();
  if (count <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(count, size - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  // Writing past the end, for example after seeking beyond it, grows the block; resize fills the
  // gap with zeros.
  if (end > GetSize()) {
    if (end > static_cast<int64_t>(FData.max_size())) throw EOutOfMemory("Out of memory while expanding memory stream");
    // At least doubling the capacity keeps a series of small appends from reallocating each time.
    if (static_cast<size_t>(end) > FData.capacity()) FData.reserve(std::max<size_t>(static_cast<size_t>(end), FData.capacity() * 2));
    FData.resize(static_cast<size_t>(end));
  }
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = SeekTarget(FPosition, GetSize(), offset, origin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t size) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  // Shrinking below the position pulls the position back to the new end.
  FPosition = std::min(FPosition, GetSize());
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  const int64_t size = file.Size();
  FData.resize(static_cast<size_t>(size));
  file.ReadBuffer(FData.data(), size);
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(FData.data(), GetSize());
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> bytes;
  bytes.swap(FData);
  FPosition = 0;
  return bytes;
}

TFileStream::TFileStream(const std::string& fileName, int mode) : FFileName(fileName) {
  int flags = O_CLOEXEC;
  // fmCreate is compared as a whole value, while the other modes are read from their low two bits;
  // a new file gets 0666 less the umask.
  if (mode == fmCreate) flags |= O_RDWR | O_CREAT | O_TRUNC;
  else if ((mode & 3) == fmOpenWrite) flags |= O_WRONLY;
  else if ((mode & 3) == fmOpenReadWrite) flags |= O_RDWR;
  else flags |= O_RDONLY;
  FHandle = ::open(fileName.c_str(), flags, 0666);
  if (FHandle < 0) {
    const std::string reason = std::strerror(errno);
    if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    // Reads in chunks of at most 1 GiB and retries on EINTR. It stops at end of file or on an
    // error and returns the bytes done, which ReadBuffer turns into EReadError when short.
    const ssize_t n = ::read(FHandle, out + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(FHandle, in + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(FHandle, offset, whence);
  if (result < 0) {
    // A target before the start fails, so the position goes to the start instead, as on the memory
    // streams.
    if (offset < 0) return ::lseek(FHandle, 0, SEEK_SET);
    throw EStreamError("Stream seek error: " + std::string(std::strerror(errno)));
  }
  return result;
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(FHandle, size) != 0) throw EWriteError("Stream write error");
  // ftruncate does not move the file offset, so a position beyond the new size is pulled back
  // here.
  if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}
