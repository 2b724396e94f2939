#pragma once
// The System V shared memory segments of this user (their ids), as
// `ipcs -m` lists them: what a test compares before and after a session
// to see that none was left behind.

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace orv_test {

inline std::set<std::string> UserSegments() {
  std::set<std::string> ids;
  const passwd* user = ::getpwuid(::getuid());
  std::FILE* list = ::popen("ipcs -m", "r");
  if (list == nullptr || user == nullptr) {
    if (list != nullptr) ::pclose(list);
    return {"ipcs failed"};
  }
  char line[512];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::istringstream fields(line);
    std::string key, id, owner;
    if (fields >> key >> id >> owner && owner == user->pw_name) ids.insert(id);
  }
  ::pclose(list);
  return ids;
}

}  // namespace orv_test
