#pragma once
// Sets and unsets environment variables for the life of the object: each
// variable comes back to what it was before the scope first changed it
// (unset if it was unset).
//
//   orv_test::EnvironmentScope env;
//   env.Set("ORV_ROOT", folder.Path()).Unset("LC_ALL");

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv_test {

class EnvironmentScope {
 public:
  EnvironmentScope() = default;
  EnvironmentScope(const std::string& name, const std::string& value) { Set(name, value); }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;
  ~EnvironmentScope() {
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

  EnvironmentScope& Set(const std::string& name, const std::string& value) {
    Save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
    return *this;
  }
  EnvironmentScope& Unset(const std::string& name) {
    Save(name);
    ::unsetenv(name.c_str());
    return *this;
  }

 private:
  void Save(const std::string& name) {
    for (const auto& entry : fSaved) {
      if (entry.first == name) return;  // the first value before the scope is kept
    }
    const char* value = std::getenv(name.c_str());
    fSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

}  // namespace orv_test
