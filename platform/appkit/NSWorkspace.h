#pragma once
// The workspace: showing files to the user in the desktop's file manager.
// Main thread only.

#include <string>

class NSWorkspace {
 public:
  static NSWorkspace& SharedWorkspace();

  // selectFile:inFileViewerRootedAtPath: with an empty root: shows the
  // folder that holds `fullPath` (Qt: xdg-open of that folder through
  // platform/launch, as an absolute path, never through a shell; the
  // recording backend journals "reveal PATH"). False when nothing is at the
  // path or the file manager cannot be started.
  bool SelectFile(const std::string& fullPath);
  // openURL: the URL in the desktop's program for it (Qt: xdg-open through
  // platform/launch, the URL its one argument, never through a shell; the
  // recording backend journals "open URL").
  void OpenURL(const std::string& url);

 private:
  NSWorkspace() = default;
};
