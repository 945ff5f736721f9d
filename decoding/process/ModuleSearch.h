#pragma once
// The decoding process's modules, searched as the viewer's window searched them: the registered module
// folders, then the executable's own, "*.spi" in each, in the same order and with the same errors.

#include "spi/SPIRegistry.h"

#include <string>
#include <vector>

// Searches Registry for modules, leaving out those whose file is one of Skipped (the viewer names the
// modules that took the decoding process down again and again). Returns the message of the error
// that stopped the search, empty when none did; the modules found until then stay loaded.
std::string SearchModules(TSPIs& Registry, const std::vector<std::string>& Skipped);
