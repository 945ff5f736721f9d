#include "Sandbox.h"

#include "decoding/DecodeProtocol.h"
#include "decoding/UniqueFd.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Rights of Landlock's later versions, in case the system's headers predate them.
constexpr uint64_t kTruncate = 1ULL << 14;  // version 3

constexpr uint64_t kWriteRights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                  LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                  LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                  LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                  LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;

// Writes below the scratch folder alone; false when the kernel has no Landlock.
bool RestrictWrites(const std::string& ScratchFolder) {
  const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (version < 1) return false;
  uint64_t rights = kWriteRights;
  if (version >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (version >= 3) rights |= kTruncate;
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = rights;
  const TUniqueFd rules(static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0)));
  if (!rules.Valid()) return false;
  const TUniqueFd scratch(open(ScratchFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!scratch.Valid()) return false;
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = rights;
  beneath.parent_fd = scratch.Get();
  if (syscall(SYS_landlock_add_rule, rules.Get(), LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) return false;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(SYS_landlock_restrict_self, rules.Get(), 0) == 0;
}

// Seccomp filters, each answering a refused call with an error the caller sees (a module that tries
// gets a failure, not a dead process). Returns the rules that hold.
uint32_t FilterSystemCalls() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return 0;
  const uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  bool network = true;
  // Only local sockets (the viewer's own is one), and no connection anywhere.
  network = network && seccomp_rule_add(filter, refuse, SCMP_SYS(socket), 1, SCMP_A0(SCMP_CMP_NE, AF_UNIX)) == 0;
  for (const int call : {SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4)})
    network = network && seccomp_rule_add(filter, refuse, call, 0) == 0;
  bool processes = true;
  for (const int call : {SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(execve), SCMP_SYS(execveat)})
    processes = processes && seccomp_rule_add(filter, refuse, call, 0) == 0;
  // clone makes threads too: only those that share the process (CLONE_THREAD) may be made. clone3
  // hides its flags in memory a filter cannot read; ENOSYS sends the C library back to clone.
  processes = processes && seccomp_rule_add(filter, refuse, SCMP_SYS(clone), 1,
                                            SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
  processes = processes && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  uint32_t rules = 0;
  if (network && processes && seccomp_load(filter) == 0) rules = sbNoNetwork | sbNoProcesses;
  seccomp_release(filter);
  return rules;
}

}  // namespace

uint32_t EnterSandbox(const std::string& ScratchFolder) {
  const uint32_t rules = RestrictWrites(ScratchFolder) ? uint32_t{sbWritesInScratch} : 0;
  return rules | FilterSystemCalls();
}
