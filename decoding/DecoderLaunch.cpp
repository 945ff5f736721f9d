#include "DecoderLaunch.h"

#include "DecodeProtocol.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Puts Fd at Target, open across exec (dup2 leaves a descriptor already there as it was).
bool MoveTo(int Fd, int Target) {
  if (Fd == Target) return fcntl(Fd, F_SETFD, 0) == 0;
  return dup2(Fd, Target) == Target;
}

[[noreturn]] void Fail(const std::string& What) { throw EDecodeProtocol(What + ": " + std::strerror(errno)); }

}  // namespace

TLaunchedDecoder LaunchDecoder(const std::string& Program, const std::vector<std::string>& Arguments, int CallSlotFd) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) Fail("cannot make the decoding socket");
  TUniqueFd viewerEnd(ends[0]);
  TUniqueFd processEnd(ends[1]);
  if (fcntl(viewerEnd.Get(), F_SETFL, O_NONBLOCK) != 0) Fail("cannot make the decoding socket non-blocking");

  // Everything the child needs is made before the fork: between fork and exec only system calls.
  std::vector<std::string> words{Program};
  words.insert(words.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t viewer = getpid();
  // For kernels without close_range: every descriptor number the viewer may have open.
  rlimit files{};
  const int lastFd = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < (1u << 16) ? static_cast<int>(files.rlim_cur) : 1 << 16;

  const pid_t pid = fork();
  if (pid < 0) Fail("cannot start the decoding process");
  if (pid == 0) {
    // The slot first: the socket's new number may be the slot's old one.
    const int slot = CallSlotFd == kDecoderSocketFd ? fcntl(CallSlotFd, F_DUPFD_CLOEXEC, 10) : CallSlotFd;
    if (slot < 0 || !MoveTo(processEnd.Get(), kDecoderSocketFd) || !MoveTo(slot, kDecoderCallSlotFd)) _exit(127);
    if (syscall(SYS_close_range, kDecoderCallSlotFd + 1, ~0U, 0) != 0)
      for (int fd = kDecoderCallSlotFd + 1; fd < lastFd; ++fd) close(fd);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != viewer) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  TLaunchedDecoder launched;
  launched.Pid = pid;
  launched.Socket = std::move(viewerEnd);
  launched.Ended.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (!launched.Ended.Valid()) {
    const int error = errno;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    errno = error;
    Fail("cannot watch the decoding process");
  }
  return launched;
}
