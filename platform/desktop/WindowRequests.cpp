// The requesting side of the protocol, on plain POSIX sockets: the second instance asks before it has
// an event loop, and a peer that hangs costs it a time-out, never its life.

#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/WindowProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using namespace window_protocol;

namespace {

using TClock = std::chrono::steady_clock;
// Connect retries within kConnectTimeout while the window's backlog is full; kAnswerTimeout bounds
// both sending the request and waiting for the answer to find and foreground.
constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr auto kAnswerTimeout = std::chrono::seconds(3);
// Closing writes the settings and may show a message first.
constexpr auto kCloseAnswerTimeout = std::chrono::seconds(30);

// NoWindow means there is no runtime folder, the path does not fit, or the socket or connect
// failed. ConnectionEnded means the peer closed, a send or recv failed, or more than kMaxLine
// bytes came without a newline.
enum class TOutcome { NoWindow, Answered, ConnectionEnded, TimedOut };

struct TReply {
  TOutcome Outcome = TOutcome::NoWindow;
  std::string Line;
};

// Closes the socket on scope exit, so every early return in Request releases it.
class TDescriptor {
public:
  explicit TDescriptor(int fd) : FFd(fd) {}
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }

private:
  int FFd;
};

// Clamped at 0, so poll gets a valid timeout and returns at once once the deadline has passed.
int MillisecondsUntil(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for Events on fd until Deadline; false on time-out or error.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
  // An interrupted poll is retried with the time that is left, not a fresh timeout.
  for (;;) {
    pollfd waiting{fd, events, 0};
    const int ready = ::poll(&waiting, 1, MillisecondsUntil(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool Connect(int fd, const sockaddr_un& address) {
  const auto deadline = TClock::now() + kConnectTimeout;
  for (;;) {
    // The socket is non-blocking, so a full listen backlog shows as EAGAIN rather than a wait; it
    // is retried every 10 ms until the deadline.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return true;
    if (errno == EINTR) continue;
    // A full backlog: the window is busy; try again for a while.
    if (errno == EAGAIN && TClock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    return false;
  }
}

TReply Request(const std::string& className, const char* request, TClock::duration answerTimeout) {
  TReply reply;
  const std::string path = SocketPath(className);
  sockaddr_un address{};
  // sun_path must also hold the terminating zero that the memcpy copies, hence >=.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return reply;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.Get() < 0 || !Connect(socket.Get(), address)) return reply;

  // From here on, running out of time counts as TimedOut, while a failed connect is still
  // NoWindow.
  reply.Outcome = TOutcome::TimedOut;
  const std::string line = std::string(request) + "\n";
  const auto sendDeadline = TClock::now() + kAnswerTimeout;
  for (size_t sent = 0; sent < line.size();) {
    if (!WaitFor(socket.Get(), POLLOUT, sendDeadline)) return reply;
    const ssize_t n = ::send(socket.Get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    // EAGAIN right after poll reported writable is retried. MSG_NOSIGNAL turns a closed peer into
    // an error instead of SIGPIPE.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return {TOutcome::ConnectionEnded, ""};
    sent += static_cast<size_t>(n);
  }

  const auto deadline = TClock::now() + answerTimeout;
  std::string received;
  // This stops at the first newline or once more than kMaxLine bytes have come; with 64-byte
  // reads, two reads without a newline give 128 bytes and end the loop.
  while (received.find('\n') == std::string::npos && received.size() <= kMaxLine) {
    if (!WaitFor(socket.Get(), POLLIN, deadline)) return reply;
    char buffer[kMaxLine];
    const ssize_t n = ::recv(socket.Get(), buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return {TOutcome::ConnectionEnded, ""};
    received.append(buffer, static_cast<size_t>(n));
  }
  const size_t end = received.find('\n');
  if (end == std::string::npos) return {TOutcome::ConnectionEnded, ""};
  // Bytes after the first newline are dropped.
  return {TOutcome::Answered, received.substr(0, end)};
}

}  // namespace

bool FindWindow(const std::string& ClassName) {
  const TReply reply = Request(ClassName, kFind, kAnswerTimeout);
  return reply.Outcome == TOutcome::Answered && reply.Line == kFound;
}

bool SendCloseMessage(const std::string& ClassName) {
  const TReply reply = Request(ClassName, kClose, kCloseAnswerTimeout);
  // A window that went while handling the request has handled it.
  return (reply.Outcome == TOutcome::Answered && reply.Line == kClosed) || reply.Outcome == TOutcome::ConnectionEnded;
}

bool SetForegroundWindow(const std::string& ClassName) {
  const TReply reply = Request(ClassName, kForeground, kAnswerTimeout);
  return reply.Outcome == TOutcome::Answered && reply.Line == kBroughtToFront;
}
