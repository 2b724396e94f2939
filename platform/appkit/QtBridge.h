#pragma once
// Inside platform/appkit: the bridge by which Qt's loop serves the main
// thread's Core Foundation run loop (QtBackend.cpp), for the backend and
// its tests. No Qt type shows here.

#include <map>
#include <string>

class QTimer;
class QSocketNotifier;
class QWidget;
class NSView;
class NSWindow;

namespace orv::appkit {

class LoopBridge {
 public:
  LoopBridge();
  ~LoopBridge();
  LoopBridge(const LoopBridge&) = delete;
  LoopBridge& operator=(const LoopBridge&) = delete;

  // Serves `mode` from now on (the application's current mode).
  void SetMode(const std::string& mode);
  // How many times the bridge ran the loop.
  long Runs() const { return fRuns; }
  // Runs the loop once in the mode served, what is due and signalled.
  void Serve();

 private:
  void Rearm();

  std::string fMode;
  std::map<std::string, QSocketNotifier*> fNotifiers;
  QTimer* fTimer = nullptr;
  long fRuns = 0;
  // A run is owed at once (the mode changed).
  bool fDue = false;
};

// The widget that shows the object (null when none does yet).
QWidget* WidgetOf(NSView& view);
QWidget* WidgetOf(NSWindow& window);

// The bridge of the Qt backend in use (null with another backend).
LoopBridge* CurrentBridge();
void SetBridge(LoopBridge* bridge);

}  // namespace orv::appkit
