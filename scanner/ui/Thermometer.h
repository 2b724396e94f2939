#pragma once
// The progress sheet: a determinate bar from 0 to 100 and one line of text
// naming the operation or the scanner's phase, fitted to its field. Its
// views (mProgressBar, mScanDescription, mCancelButton) and size come from
// the nib Thermometer.nib.plist of the application's resources. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"

// The text shown of `text` in `available` points: the text itself when it
// fits, else its first length − k − 1 characters (k = 3, 4, …) and "...",
// the first candidate that fits (characters, not bytes, are counted).
std::string FitStatusString(const std::string& text, double available,
                            const std::function<double(const std::string&)>& width);

class Thermometer : public NSPanel {
 public:
  // Its views from the panel "Thermometer" of the nib at `nib`; without
  // them (one trace line) it shows nothing. `localized` gives the texts of
  // the phase keys (table "Display"); `cancel` is what its Cancel button
  // asks (the user's cancel).
  Thermometer(const std::string& nib, std::function<std::string(const char*)> localized,
              std::function<void()> cancel = {});
  // The nib gave every view.
  bool Loaded() const;
  std::string ClassName() const override { return "Thermometer"; }

  void Initialize(const std::string& description, bool ignoreDispose);
  void SetDescription(const std::string& description);
  void SetStatusString(const std::string& text);
  void UpdateProgressAndStatus(std::int32_t percent, std::int32_t phase);
  void CloseThermometerForce(bool force);
  void Close();

  bool Initialized() const { return m_bInitialized; }
  bool IgnoreDispose() const { return m_bIgnoreDispose; }
  std::int32_t Status() const { return m_nStatus; }

 private:
  std::shared_ptr<NSProgressIndicator> mProgressBar;
  std::shared_ptr<NSTextField> mScanDescription;
  std::shared_ptr<NSButton> mCancelButton;
  std::function<std::string(const char*)> fLocalized;
  std::shared_ptr<orv::appkit::Responder> fCancelTarget;
  bool m_bInitialized = false;
  bool m_bIgnoreDispose = false;
  std::string m_nsScanDescription;
  std::int32_t m_nStatus = 0;
};
