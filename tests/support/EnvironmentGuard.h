#pragma once
// Sets environment variables for a scope (a null value unsets one) and puts the old values back.

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

class TEnvironmentGuard {
public:
  TEnvironmentGuard(std::initializer_list<std::pair<const char*, QByteArray>> values) {
    for (const auto& [name, value] : values) {
      FOld.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
    }
  }
  ~TEnvironmentGuard() {
    for (const auto& [name, wasSet, value] : FOld) {
      if (wasSet)
        qputenv(name, value);
      else
        qunsetenv(name);
    }
  }
  TEnvironmentGuard(const TEnvironmentGuard&) = delete;
  TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

private:
  std::vector<std::tuple<const char*, bool, QByteArray>> FOld;
};
