/*
 * Sets both RLIMIT_DATA limits to kDecoderDataLimit, except in AddressSanitizer builds.
 */
#include "MemoryLimit.h"

#include <sys/resource.h>

void LimitDecoderMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return;
#endif
#endif
  const rlimit limit{kDecoderDataLimit, kDecoderDataLimit};
  setrlimit(RLIMIT_DATA, &limit);
}
