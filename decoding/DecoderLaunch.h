#pragma once
// Starting a decoding process: its end of a new socket pair as descriptor 3, the module call slot as
// descriptor 4, nothing else of the viewer's open in it, and killed when the viewer dies.

#include "UniqueFd.h"

#include <sys/types.h>

#include <string>
#include <vector>

struct TLaunchedDecoder {
  pid_t Pid = -1;
  // Readable once the process has ended (a pidfd), so that its end is an event like any other.
  TUniqueFd Ended;
  // The viewer's end of the socket, non-blocking.
  TUniqueFd Socket;
};

// Raises EDecodeProtocol when the process cannot be started; a program that cannot be run ends
// at once with status 127.
TLaunchedDecoder LaunchDecoder(const std::string& Program, const std::vector<std::string>& Arguments, int CallSlotFd);
