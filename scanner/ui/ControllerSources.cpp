// The scan sources: photos or documents on the glass, slides or negatives
// in the transparency adapter, each configuring the engine.
#include <initializer_list>
#include <memory>

#include "scanner/engine/CChassisPrefs.h"
#include "scanner/ui/Controller.h"

// Switches the scan source and brings the engine, the menus and the toolbar into line with it.
// SetSource records the number and picks one of the four Use methods, which hand it to UseSource
// for the engine options and check marks; SwitchSourceTMA then sets the transparency flags.
// Sources run from 0 to 3: another number is stored but configures nothing.
void Controller::SetSource(std::int32_t source) {
  m_currentSource = source;
  if (source >= 0 && source < 4) ShowSourceOnNewScan(source);
  switch (source) {
    case 0:
      UseScannerGlass();
      break;
    case 1:
      UseScannerGlassForDocuments();
      break;
    case 2:
      UseXPA();
      break;
    case 3:
      UseNegatives();
      break;
    default:
      return;
  }
  // Only slides and negatives get here with an effect. The cast drops the fraction, so a scale of
  // 97.6 becomes 97.
  if (source >= 2 && m_pScanControl) {
    double scale = 0;
    m_pScanControl->get_SpfTmaScale(&scale);
    m_pScanControl->put_PercentScaleDefault(std::int32_t(scale));
  }
}

void Controller::UseSource(std::int32_t source) {
  if (mAutoResolutionButton) mAutoResolutionButton->SetEnabled(source != 1);
  if (m_pScanControl) {
    ScanControl& c = *m_pScanControl;
    c.put_DocumentModeEnabled(source == 1);
    c.put_AutoCropScanType(source == 1 ? 1 : 0);
    if (source == 1) {
      c.put_AutoTypeEnabled(false);
    } else {
      std::int32_t autoType = 0;
      // A missing or zero preference leaves the engine's setting as it is.
      if (CChassisPrefs::GetIntValue("AutoType", &autoType) && autoType)
        c.put_AutoTypeEnabled(true);
    }
  }
  if (mOptimizeForKodachrome) {
    if (source == 2) {
      mOptimizeForKodachrome->SetEnabled(true);
    } else {
      mOptimizeForKodachrome->SetState(NSOffState);
      mOptimizeForKodachrome->SetEnabled(false);
    }
  }
  // Slides give (true, false) and negatives (true, true), since negatives also use the
  // transparency adapter.
  SwitchSourceTMA(source >= 2, source == 3);
  const std::shared_ptr<NSMenuItem>* items[] = {
      &mScanPhotosFromGlassMenuItem, &mScanDocumentsFromGlassMenuItem, &mScanFromSlidesMenuItem,
      &mScanFromNegativesMenuItem};
  for (std::int32_t i = 0; i < 4; ++i)
    if (*items[i]) (*items[i])->SetState(i == source ? NSOnState : NSOffState);
}

void Controller::UseScannerGlass() { UseSource(0); }
void Controller::UseScannerGlassForDocuments() { UseSource(1); }
void Controller::UseXPA() { UseSource(2); }
void Controller::UseNegatives() { UseSource(3); }

void Controller::SwitchSourceTMA(bool transparency, bool negatives) {
  m_bXPAInUse = transparency;
  m_bNegativesInUse = negatives;
  if (!m_pScanControl) return;
  if (!m_bProfileLoaded) m_pScanControl->ResetForNewPage();
  m_pScanControl->put_XPAScanEnabled(m_bXPAInUse);
  m_pScanControl->put_PhotoNegativeEnabled(m_bNegativesInUse);
}
