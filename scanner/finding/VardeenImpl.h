#pragma once
// The image-finding engine behind Vardeen.h: it takes the prescan strip by
// strip, reduces it band by band to the 8-bit analysis image (75 dpi at
// most), blanks the exclusion areas, and runs the finder. Its maker is set
// at static initialisation (linking orv_finding whole is enough).
//
// Pointer parameters (37-40, 43, 44, 68, 69, 74, 77, 78) are kept whole;
// the others as 32-bit values. What a pointer parameter points to belongs
// to whoever set it and must outlive the run.
//
// Input: depth 24 (three 16-bit samples a pixel) or 8 (one); any other
// depth takes no strips and answers the whole bed. Lines past the announced
// height are dropped. Single-threaded.

#include "scanner/finding/CAutoFind.h"
#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CExclusionAreas.h"
#include "scanner/finding/RollingBuffer.h"
#include "scanner/finding/SegScaleImage.h"
#include "scanner/finding/Vardeen.h"
#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orv::finding {

class VardeenImpl : public Vardeen, public cDataCollab {
 public:
  VardeenImpl();
  ~VardeenImpl() override;

  void SetParameter(std::int32_t number, std::intptr_t value) override;
  std::intptr_t GetParameter(std::int32_t number) override;
  void Init() override;
  std::int32_t ImageStrip16(const std::uint16_t* samples, std::int32_t lines) override;
  void DoAnalysis() override;
  void GetRegion(std::int32_t index, RegionTypedef* region) override;
  void Term() override;

  // The first half of DoAnalysis: the last band processed and the
  // geometry set from the lines received (DoAnalysis runs it once).
  void FinishIntake();
  const CAutoFind& finder() const { return *m_autoFind; }

 private:
  void ProcessBand(const std::uint8_t* band, std::int32_t lines);
  void WriteRunHeader();
  void WriteDescription();

  std::unique_ptr<CAutoFind> m_autoFind;
  std::unique_ptr<CExclusionAreas> m_exclusionAreas;
  std::unique_ptr<SegScaleImage> m_scaler;
  std::unique_ptr<RollingBuffer> m_rollingBuffer;
  std::vector<std::uint8_t> m_workBuffer;
  std::vector<std::uint8_t> m_debugInput;
  std::size_t m_debugInputCursor = 0;
  std::vector<std::uint8_t> m_debugMid;
  std::size_t m_debugMidCursor = 0;
  std::int32_t m_firstStripLines = 1;
  std::int32_t m_totalLines = 0;
  CConfigFile m_config;
  bool m_grayToColor = false;
  bool m_initialised = false;
  bool m_intake = false;  // the depth is one the engine takes
  bool m_intakeFinished = false;
  std::int32_t m_inWidth = 0;
};

}  // namespace orv::finding
