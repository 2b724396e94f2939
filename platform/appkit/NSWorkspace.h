#pragma once
// The workspace: showing files to the user in the desktop's file manager,
// opening URLs, finding and launching applications. Main thread only but
// for FullPathForApplication, LaunchApplication and OpenFile (any thread).

#include <optional>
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

  // fullPathForApplication: `$ORV_ROOT/Applications/NAME` when something
  // is there (NAME.app for a name without that extension, when that is
  // what is there); nullopt for none, or a name that is empty or holds "/".
  std::optional<std::string> FullPathForApplication(const std::string& name) const;
  // launchApplication: the launch table's row of that display name
  // (platform/launch) started, or found running: false for no row or a
  // start that fails.
  bool LaunchApplication(const std::string& name);
  // openFile:withApplication: the file given to the row of that display
  // name (started with it, or sent the open-documents event when it runs);
  // with no row, the desktop's program for the file (xdg-open). False when
  // nothing is at `path` or nothing could be started.
  bool OpenFile(const std::string& path, const std::string& application);

 private:
  NSWorkspace() = default;
};
