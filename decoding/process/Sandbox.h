#pragma once
// The decoding process's sandbox, entered once its modules and their libraries are loaded: no network,
// no new process and no exec (seccomp), and, where the kernel offers Landlock, no file written, made,
// removed or truncated outside the scratch folder. Reading stays allowed everywhere: the viewer shows
// any file the user opens. Threads stay allowed, as some codec libraries decode on several.

#include <cstdint>
#include <string>

// The TSandboxRule bits that hold from now on. The scratch folder must exist.
uint32_t EnterSandbox(const std::string& ScratchFolder);
