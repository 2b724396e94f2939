#include "platform/appkit/NSWorkspace.h"

#include "platform/appkit/Backend.h"

NSWorkspace& NSWorkspace::SharedWorkspace() {
  static NSWorkspace workspace;
  return workspace;
}

bool NSWorkspace::SelectFile(const std::string& fullPath) {
  return orv::appkit::CurrentBackend().Reveal(fullPath);
}

void NSWorkspace::OpenURL(const std::string& url) { orv::appkit::CurrentBackend().OpenURL(url); }
