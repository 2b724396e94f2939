// Names that the driver puts into a folder path.
#pragma once

#include <string>

// One entry of a folder: not empty, no separator, not "." or "..".
inline bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
