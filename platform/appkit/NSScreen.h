#pragma once
// The main screen: its frame and the part windows may use (without the
// desktop's panels), in AppKit's screen coordinates (y up from the bottom
// of the screen). The Qt backend takes them from Qt's primary screen (the
// offscreen platform's is 800 x 600 unless its configfile= names another);
// the recording backend has one 1280 x 1024 screen, all of it visible.
// Main thread only.

#include <memory>

#include "platform/appkit/NSGeometry.h"

class NSScreen {
 public:
  static std::shared_ptr<NSScreen> MainScreen();
  NSRect Frame() const;
  NSRect VisibleFrame() const;

  NSScreen() = default;
};
