/*
 * Drives an analysis run from numbered parameters to found regions. Init reads the parameters,
 * sizes the buffers and decides whether strips are taken; ImageStrip16 then cuts strips into
 * bands, and ProcessBand reduces each band, blanks the exclusion areas and passes the lines to the
 * finder. DoAnalysis first calls FinishIntake, which flushes the last band and corrects the
 * height, and then searches, after which GetRegion answers. Without a debug copy of the input,
 * strips are reduced straight from the caller's memory; with one, they pass through the rolling
 * buffer. Strip, analysis and region calls before Init do nothing.
 */
#include "scanner/finding/VardeenImpl.h"

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/FindingMemory.h"
#include "scanner/finding/WriteDebugBmp.h"
#include "scanner/zoning/Gridane.h"

#include <algorithm>
#include <cstring>

namespace orv::finding {
namespace {

std::unique_ptr<Vardeen> MakeEngine() { return std::make_unique<VardeenImpl>(); }

const bool kRegistered = [] {
  SetVardeenMaker(&MakeEngine);
  return true;
}();

// An unset text parameter becomes an empty string, because passing a null pointer for %s in the
// log formats is undefined.
const char* TextOf(const cDataCollab& table, std::int32_t id) {
  const char* text = table.CoGetPointer<const char>(id);
  return text != nullptr ? text : "";
}

}  // namespace

VardeenImpl::VardeenImpl()
    : m_autoFind(std::make_unique<CAutoFind>()),
      m_exclusionAreas(std::make_unique<CExclusionAreas>()),
      m_scaler(std::make_unique<SegScaleImage>()) {
  (void)kRegistered;
  // Read here and again in Init, so a changed setting takes effect with the next run.
  CoPutValue(kLoggingEnabled, GetRegistryDWord("analysis"));
  SetLogfile("_AnalysisLog.txt");
}

VardeenImpl::~VardeenImpl() = default;

void VardeenImpl::SetParameter(std::int32_t number, std::intptr_t value) {
  // A pointer cut to 32 bits would be lost on a 64-bit platform, so pointer parameters take a
  // separate path here and in GetParameter.
  if (IsPointerParameter(number)) {
    CoPutPtr(number, static_cast<std::int64_t>(value));
  } else {
    CoPutValue(number, static_cast<std::int32_t>(value));
  }
  if (number == kLogMode) {
    if (CoGetValue(kLogMode) == 2) {
      SetLogfile("_RuddleLog.txt");
      EnableWriteMaps(1);
    } else {
      SetLogfile("_AnalysisLog.txt");
    }
    ClearLog();
  }
}

std::intptr_t VardeenImpl::GetParameter(std::int32_t number) {
  if (IsPointerParameter(number)) return static_cast<std::intptr_t>(CoGetPtr(number));
  return CoGetValue(number);
}

// Runs before Init rewrites the depth, so grey input is logged here as 8 while WriteDescription
// later shows 24.
void VardeenImpl::WriteRunHeader() {
  WriteLogX("VardeenLog");
  WriteLogFmtX(">V  %d", 100);
  WriteLogFmt("orvianlyz.dll Version -  %s", "0.0.0.0");
  WriteLogX("");
  WriteLog("********************************************");
  WriteLog("***************  New Scan  *****************");
  WriteLogX("");
  WriteLogFmtX(">S  %d  %s", CoGetValue(kScannerLidColor), TextOf(*this, kScannerModel));
  WriteLogFmtX(">M  %d  %d  %d  %d", CoGetValue(kPhotoMode), CoGetValue(kAnalysisMode),
               CoGetValue(kEnableMultiPhotoScan), CoGetValue(kPhotoNegative));
  WriteLogFmtX(">I  %d  %d  %d  %d", CoGetValue(kWidth), CoGetValue(kHeight), CoGetValue(kDepth),
               CoGetValue(kResolution));
  WriteLogFmtX(">A  %d  %d  %d  %d  %d  %d  %d", CoGetValue(kADFScan), CoGetValue(kAdfPresent),
               CoGetValue(kScannerUseADF), CoGetValue(kAdfType),
               CoGetValue(kScannerHasConvolutions), CoGetValue(kScannerUseADFDuplex),
               CoGetValue(kAdfYExtent));
  WriteLogFmtX(">X  %d  %d  %s", CoGetValue(kXpaReady), CoGetValue(kScannerUseXPA),
               TextOf(*this, kXpaModel));
  const std::int32_t areas = CoGetValue(kNumExclusionAreas);
  WriteLogFmtX(">EN  %d", areas);
  const auto* area = CoGetPointer<const ExclusionArea>(kExclusionAreas);
  for (std::int32_t i = 0; i < areas && area != nullptr; ++i) {
    WriteLogFmtX(">E  %d  %d  %d  %d  %d", area[i].usage, area[i].left, area[i].top, area[i].right,
                 area[i].bottom);
  }
  WriteLogX("");
}

void VardeenImpl::WriteDescription() {
  WriteLog("");
  WriteLog("*********************");
  static constexpr struct {
    const char* label;
    std::int32_t id;
  } kLines[] = {{"photoMode", kPhotoMode},
                {"width", kWidth},
                {"height", kHeight},
                {"depth", kDepth},
                {"resolution", kResolution},
                {"ADFScan", kADFScan},
                {"analysisMode", kAnalysisMode},
                {"scannerUseADF", kScannerUseADF},
                {"scannerUseADFDuplex", kScannerUseADFDuplex},
                {"scannerUseXPA", kScannerUseXPA},
                {"photoNegative", kPhotoNegative},
                {"scannerLidColor", kScannerLidColor},
                {"enableMultiPhotoScan", kEnableMultiPhotoScan}};
  for (const auto& line : kLines) WriteLogInt(line.label, CoGetValue(line.id));
  const char* block = CoGetPointer<const char>(kConfigBlock);
  if (block != nullptr) {
    WriteRCF();
    WriteLogFmt("**SPF-RCF Block Start**\n%s", block);
    WriteLog("**SPF-RCF Block End**");
  }
  WriteLog("*********************");
  WriteLog("");
}

// The order matters: the run header logs the parameters as they were set, the line size uses the
// original depth, and the scaler must publish the analysis size before m_debugMid is sized from
// it. Init overwrites kDepth for grey input and FinishIntake overwrites kHeight, so the next run
// needs both set again.
void VardeenImpl::Init() {
  // The cropper's debug maps go where the finder's go.
  orv::zoning::SetGridaneDebugMapWriter(&WriteDebugMap);
  CoPutValue(kLoggingEnabled, GetRegistryDWord("analysis"));
  const std::int32_t width = std::max(CoGetValue(kWidth), 0);
  const std::int32_t height = std::max(CoGetValue(kHeight), 0);
  const std::int32_t depth = CoGetValue(kDepth);
  CoPutValue(kAnalysisWidth, width);
  CoPutValue(kAnalysisHeight, height);
  WriteRunHeader();
  m_config.Update();
  m_intake = depth == 8 || depth == 24;
  m_inWidth = width;
  // Two bytes a sample make 6 bytes a pixel at depth 24 and 2 at depth 8. Other depths give a line
  // of 0 bytes, which ok() accepts.
  const std::int32_t lineBytes = m_intake ? depth / 8 * width * 2 : 0;
  m_rollingBuffer = std::make_unique<RollingBuffer>(height, lineBytes, 3);
  // 600 bytes per pixel of width is 100 band lines of three 16-bit samples, the size a grey band
  // has once widened.
  const bool buffers = m_rollingBuffer->ok() && Allocate(m_workBuffer, std::size_t(width) * 600);
  m_grayToColor = false;
  CoPutValue(kGrayConverted, 0);
  if (depth == 8) {
    WriteLog("Converting Gray to Color");
    m_grayToColor = true;
    CoPutValue(kDepth, 24);
    CoPutValue(kGrayConverted, 1);
  }
  WriteDescription();
  m_debugInput.clear();
  m_debugInputCursor = 0;
  if (GetRegistryDWord("bitmaps") != 0 &&
      !Allocate(m_debugInput, std::size_t(width) * std::size_t(height) * 3)) {
    WriteLogFmt("Memory allocation error: %s %d", __FILE__, __LINE__);
  }
  // The scaler can lower this value but not raise it, so each run starts again from 75; otherwise
  // a 50 dpi run would leave 50 for the next.
  CoPutValue(kAnalysisResolution, 75);
  m_scaler->Init();
  m_debugMid.clear();
  m_debugMidCursor = 0;
  if (CoGetValue(kLogMode) == 2 && GetRegistryDWord("bitmaps") != 0 &&
      GetRegistryDWord("WriteBmp2Enable") != 0 &&
      !Allocate(m_debugMid, std::size_t(std::max(CoGetValue(kAnalysisWidth), 0)) *
                                std::size_t(std::max(CoGetValue(kAnalysisHeight), 0)) * 3)) {
    WriteLogFmt("Memory allocation error: %s %d", __FILE__, __LINE__);
  }
  m_exclusionAreas->Init();
  const bool image = m_autoFind->Init();
  // Without its buffers or its image the run takes nothing and answers the
  // whole bed.
  if (!buffers || !image) m_intake = false;
  m_totalLines = 0;
  m_firstStripLines = 1;
  m_intakeFinished = false;
  m_initialised = true;
}

std::int32_t VardeenImpl::ImageStrip16(const std::uint16_t* samples, std::int32_t lines) {
  if (!m_initialised || !m_intake || m_intakeFinished || samples == nullptr || lines <= 0) {
    return lines;
  }
  if (m_totalLines == 0) m_firstStripLines = lines;
  m_totalLines += lines;
  if (m_debugInput.empty()) {
    // Nothing keeps the whole input: the strip is reduced where it lies, a
    // band at a time, as the accumulators carry over between bands.
    const std::size_t line = std::size_t(m_inWidth) * (m_grayToColor ? 1 : 3);
    // A 250-line strip goes through as 100, 100 and 50 lines. The cut keeps each band within
    // m_workBuffer, which is sized for 100 lines.
    for (std::int32_t done = 0; done < lines; done += RollingBuffer::kBandLines) {
      const auto* at = reinterpret_cast<const std::uint8_t*>(samples + std::size_t(done) * line);
      ProcessBand(at, std::min(RollingBuffer::kBandLines, lines - done));
    }
    return lines;
  }
  m_rollingBuffer->FillBuffer(reinterpret_cast<const std::uint8_t*>(samples), lines);
  // The loop ends once the rest of the strip has been copied into a partly filled band, so nothing
  // points into the caller's samples for later reading.
  while (m_rollingBuffer->BufferReadyToProcess()) {
    std::uint8_t* band = nullptr;
    std::int32_t n = 0;
    m_rollingBuffer->GetBuffer(band, n);
    ProcessBand(band, n);
  }
  return lines;
}

void VardeenImpl::ProcessBand(const std::uint8_t* band, std::int32_t lines) {
  if (lines <= 0) return;
  const std::int32_t width = m_inWidth;
  const auto* samples = reinterpret_cast<const std::uint16_t*>(band);
  std::int32_t m = 0;
  if (m_debugInput.empty()) {
    // Nothing keeps the whole 8-bit input: only the pixels kept are
    // converted (the same bytes as converting all, then scaling).
    m_scaler->ScaleBuffer16(m_workBuffer.data(), samples, m_grayToColor ? 1 : 3, m, lines);
  } else {
    // Grey is widened into m_workBuffer and then narrowed to bytes in that same buffer, which
    // Convert16To8 allows.
    if (m_grayToColor) {
      auto* wide = reinterpret_cast<std::uint16_t*>(m_workBuffer.data());
      ConvertGray16ToColor48(wide, samples, width, lines);
      samples = wide;
    }
    Convert16To8(m_workBuffer.data(), samples, width, lines);
    const std::size_t inBytes = std::size_t(width) * std::size_t(lines) * 3;
    // Lines beyond the announced height no longer fit and are cut from the debug copy, while the
    // scaler still receives them.
    const std::size_t n = std::min(inBytes, m_debugInput.size() - m_debugInputCursor);
    std::memcpy(m_debugInput.data() + m_debugInputCursor, m_workBuffer.data(), n);
    m_debugInputCursor += n;
    m_scaler->ScaleBuffer(m_workBuffer.data(), m_workBuffer.data(), m, lines);
  }
  // Blanking comes before the copy to m_debugMid, so that image shows what the finder receives.
  m_exclusionAreas->ApplyExclusionAreas(m_workBuffer.data(), m);
  const std::size_t outBytes = std::size_t(m_scaler->outWidth()) * std::size_t(m) * 3;
  if (!m_debugMid.empty()) {
    const std::size_t n = std::min(outBytes, m_debugMid.size() - m_debugMidCursor);
    std::memcpy(m_debugMid.data() + m_debugMidCursor, m_workBuffer.data(), n);
    m_debugMidCursor += n;
  }
  m_autoFind->ImageStrip(m_workBuffer.data(), m);
}

void VardeenImpl::FinishIntake() {
  if (!m_initialised || m_intakeFinished) return;
  m_intakeFinished = true;
  if (m_intake) {
    std::uint8_t* band = nullptr;
    std::int32_t n = 0;
    // Takes a band that never filled up. When strips were reduced directly the rolling buffer is
    // empty, n is 0 and ProcessBand returns at once.
    m_rollingBuffer->GetBuffer(band, n);
    ProcessBand(band, n);
  }
  // Without an intake the announced geometry stands for the whole bed.
  if (m_intake) CoPutValue(kHeight, m_totalLines);
  // Recomputes the analysis height from the lines received: 3000 lines instead of an announced
  // 3300 at 300 dpi turn 825 into 750. This also clears the line accumulator, so the last band
  // must be done by now.
  m_scaler->Init();
  WriteLogFmtX(">T  %d  %d", m_firstStripLines, m_totalLines);
  const bool ruddle = CoGetValue(kLogMode) == 2;
  // The image height is worked out from the bytes stored, not from the height parameter, and the
  // lower limit of 1 avoids a division by zero at width 0.
  if (!m_debugInput.empty()) {
    WriteDebugImage(
        ruddle ? "_RuddleInput.bmp" : "_AnalysisInput.bmp", m_debugInput.data(), m_inWidth,
        std::int32_t(m_debugInputCursor / std::max<std::size_t>(std::size_t(m_inWidth) * 3, 1)),
        CoGetValue(kResolution), CoGetValue(kDepth));
  }
  if (!m_debugMid.empty()) {
    WriteDebugImage(
        "_RuddleAnalysisMid.bmp", m_debugMid.data(), CoGetValue(kAnalysisWidth),
        std::int32_t(m_debugMidCursor /
                     std::max<std::size_t>(std::size_t(CoGetValue(kAnalysisWidth)) * 3, 1)),
        CoGetValue(kAnalysisResolution), CoGetValue(kDepth));
  }
}

// FinishIntake must come first, as it delivers the last lines to the finder. It acts once per run,
// but a repeated DoAnalysis searches again.
void VardeenImpl::DoAnalysis() {
  if (!m_initialised) return;
  FinishIntake();
  if (m_intake) {
    m_autoFind->FindImages();
  } else {
    m_autoFind->FindWholeBed();
  }
}

void VardeenImpl::GetRegion(std::int32_t index, RegionTypedef* region) {
  if (!m_initialised || region == nullptr) return;
  *region = m_autoFind->GetRegion(index);
}

void VardeenImpl::Term() { m_autoFind->postTerm(); }

}  // namespace orv::finding
