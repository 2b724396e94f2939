#pragma once
// The backend of tests: no widgets. It journals what a person would see
// happen (windows shown and hidden, sheets, modal runs, beeps, redisplays,
// cursors, URLs opened, files revealed), one line each, and runs each modal run's body: a callable
// the test gives for the panel (by its name, else its title), acting on it
// as a person would. A body that leaves its run open, or a modal run
// without a body, fails: std::logic_error naming the panel.
//
// It runs the main thread's run loop only when asked: RunUntil(date) runs
// it in the application's current mode up to the date (a fake clock gets
// to each timer at once); Run returns at once. A modal session step runs it
// once in the modal mode between "session step PANEL" and "end session
// step PANEL"; redisplays of views outside the panel asked during the step
// are journalled after it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"

namespace orv::appkit {

class RecordingBackend final : public Backend {
 public:
  using ModalBody = std::function<void(NSWindow& panel)>;

  std::string Name() const override { return "recording"; }
  const std::vector<std::string>& Journal() const { return fJournal; }
  void ClearJournal() { fJournal.clear(); }
  void Note(const std::string& line) { fJournal.push_back(line); }
  void OnModal(const std::string& panel, ModalBody body) { fBodies[panel] = std::move(body); }

  // Runs the main loop in the current mode until `seconds` from now (the
  // current clock's time).
  void RunUntil(double seconds);
  // How many times Run was asked.
  int Runs() const { return fRuns; }

  void ViewChanged(NSView&) override {}
  void WindowChanged(NSWindow& window) override;
  void MenuChanged(NSMenu&) override {}
  void Redisplay(NSView& view, const NSRect* rect) override;
  void Beep() override { Note("beep"); }
  void OpenURL(const std::string& url) override { Note("open " + url); }
  bool Reveal(const std::string& path) override {
    Note("reveal " + path);
    return true;
  }
  void SheetBegun(NSWindow& sheet, NSWindow& parent) override;
  void SheetEnded(NSWindow& sheet) override;
  void Run() override { ++fRuns; }
  void Stop() override { Note("stop"); }
  void RunModal(NSWindow& window, const bool& stopped) override;
  void ModalStopped() override {}
  void ModeChanged() override {}
  void SessionStep(NSWindow& panel) override;
  NSMenuItem* PopUpMenu(NSMenu& menu, NSPoint at, NSView& view) override;
  bool AnswerMenu(const std::optional<std::string>& title) override;
  // Seven points a character (no fonts here).
  double StringWidth(const std::string& text, NSView&) override;
  void CursorChanged(const NSCursor& cursor) override { Note("cursor " + cursor.Name()); }
  // Kept; each flavour journalled "clipboard MIME N bytes" (a clear:
  // "clipboard cleared").
  void SetClipboard(const std::map<std::string, NSData>& data) override;
  std::map<std::string, NSData> ClipboardData() const override { return fClipboard; }
  // Seven points a character, broken after spaces (a word wider than the
  // width anywhere), each line keeping its trailing spaces.
  std::vector<std::string> LayOutLines(const std::string& text, double width,
                                       NSView& view) override;

 private:
  static std::string NameOf(const NSWindow& window);

  std::vector<std::string> fJournal;
  std::map<std::string, ModalBody> fBodies;
  std::map<const NSWindow*, bool> fShown;
  int fRuns = 0;
  const NSWindow* fStepPanel = nullptr;
  std::vector<std::string> fDeferred;
  std::map<std::string, NSData> fClipboard;
  NSMenu* fMenu = nullptr;  // the context menu up
  NSMenuItem* fChosen = nullptr;
};

}  // namespace orv::appkit
