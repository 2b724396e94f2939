/*
 * Flattens the parts of an analysis image that look like the empty lid. doLidRemoval() drives it:
 * init() reads the shared parameters and loads the lid picture, the lid record's method picks one
 * of three treatments, and term() drops the picture on every path. The treatments rely on the
 * sizes init() works out, above all the compared area, where image and lid overlap. Two of them
 * write a new lid colour back to the shared parameters, where a later init() reads it as the fill
 * level.
 */
#include "scanner/finding/CLidRemoval.h"

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CHistogram.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orv::finding {
namespace {

constexpr std::size_t kMaxLidFile = 64u << 20;

// Assembles the value low byte first, as bitmap headers store it, so neither the host's byte order
// nor the alignment of p matters.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::string Text(const char* text) {
  return text != nullptr ? std::string(text, strnlen(text, 127)) : std::string();
}

}  // namespace

std::optional<LidBitmap> LidBitmap::FromBytes(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const std::uint32_t offset = U32(bytes + 10);
  const auto width = static_cast<std::int32_t>(U32(bytes + 18));
  const auto height = static_cast<std::int32_t>(U32(bytes + 22));
  const std::uint32_t bits = std::uint32_t(bytes[28]) | std::uint32_t(bytes[29]) << 8;
  const std::uint32_t compression = U32(bytes + 30);
  if (bits != 24 || compression != 0 || width <= 0 || height <= 0 || width > kMaxSide ||
      height > kMaxSide || offset < 54 || offset > size) {
    return std::nullopt;
  }
  LidBitmap lid;
  lid.width = width;
  lid.height = height;
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels are 120 bits, (120 + 31) / 32 is
  // 4 words, so the stride is 16 for 15 bytes of pixels.
  lid.stride = ((std::size_t(bits) * std::size_t(width) + 31) / 32) * 4;
  const std::size_t need = lid.stride * std::size_t(height);
  // The offset was checked against size above, so this subtraction cannot wrap.
  if (size - offset < need) return std::nullopt;
  lid.pixels.assign(bytes + offset, bytes + offset + need);
  return lid;
}

// Relies on the resolution, feeder and model fields that init() fills first. An empty name makes
// init() fail, and doLidRemoval() then leaves the image as it is.
std::string CLidRemoval::LidFileName() const {
  std::string folder;
  CConfigFileBase::GetLaunchPath(folder);
  const bool low = m_resolution == 75 || m_resolution == 72;
  const bool hundred = m_resolution == 100;
  if (m_adfScan != 0 && m_adfTypeZero) {
    if (low) return folder + "lid75wnd.xqd";
    if (hundred) return folder + "lid100wnd.xqd";
    return "";
  }
  static constexpr struct {
    const char* model;
    const char* extension;
    bool otherResolutions;
  } kModels[] = {{"Z907", "xqa", true},
                 {"Z909", "xqb", true},
                 {"Z901", "xqc", true},
                 {"Z910", "xqd", false},
                 {"Z911", "xqd", false}};
  for (const auto& row : kModels) {
    if (m_scannerModel != row.model) continue;
    if (low) return folder + "lid75." + row.extension;
    // Resolutions other than 72, 75 and 100 borrow the lid100 picture where the row permits it; at
    // 200 the last two models get no name.
    if (hundred || row.otherResolutions) return folder + "lid100." + row.extension;
    return "";
  }
  return low ? folder + "lid" + m_scannerModel + "75.bmp" : "";
}

bool CLidRemoval::CheckForRemoval() {
  m_scannerModel = Text(CoGetPointer<const char>(kScannerModel));
  m_xpaModel = Text(CoGetPointer<const char>(kXpaModel));
  if (CoGetValue(kScannerUseXPA) != 0) return false;
  const auto* record = CoGetPointer<const LidRecord>(kConfigLidRecord);
  if (record != nullptr && record->lidMethod > 1) return false;
  std::string folder;
  CConfigFileBase::GetLaunchPath(folder);
  const std::string named = folder + "lid" + m_scannerModel + "75.bmp";
  const bool convolutions = CoGetValue(kScannerHasConvolutions) != 0;
  bool yes = ::access(named.c_str(), R_OK) == 0 && !convolutions;
  // From here a later test overrides an earlier one, so the order counts: Z907 and Z909 end with
  // yes even with convolutions set or no readable file.
  if (m_scannerModel == "Z908" && m_xpaModel == "K4") yes = false;
  if (m_scannerModel == "Z907" || m_scannerModel == "Z909") yes = true;
  if (m_scannerModel == "Z901" && !convolutions) yes = true;
  WriteLogFmt("Model string: %s", m_scannerModel.c_str());
  if (yes) WriteLog("Do lid removal");
  return yes;
}

bool CLidRemoval::init() {
  m_width = CoGetValue(kAnalysisWidth);
  m_height = CoGetValue(kAnalysisHeight);
  m_lidLevel = CoGetValue(kScannerLidColor);
  m_depth = CoGetValue(kDepth);
  m_resolution = CoGetValue(kAnalysisResolution);
  m_adfScan = CoGetValue(kADFScan);
  m_adfTypeZero = CoGetValue(kAdfType) == 0;
  m_rowsDone = 0;
  m_extraWidth = 0;
  m_lid.reset();
  m_scannerModel = Text(CoGetPointer<const char>(kScannerModel));
  const auto* record = CoGetPointer<const LidRecord>(kConfigLidRecord);
  // Methods above 1 need no picture, so this succeeds with m_lid empty; the routines that read the
  // lid test for that themselves.
  if (record != nullptr && record->lidMethod > 1) return true;
  const std::string name = LidFileName();
  if (name.empty()) return false;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(name, kMaxLidFile, bytes)) return false;
  m_lid = LidBitmap::FromBytes(bytes.data(), bytes.size());
  if (!m_lid) return false;
  // The smaller side wins in each direction. An image 640 wide over a lid 630 wide compares 630
  // columns and leaves 10 in m_extraWidth.
  m_comparedWidth = m_width;
  m_comparedRows = m_height;
  if (m_lid->width < m_width) {
    m_extraWidth = m_width - m_lid->width;
    m_comparedWidth = m_lid->width;
  }
  if (m_lid->height < m_height) m_comparedRows = m_lid->height;
  return true;
}

bool CLidRemoval::term() {
  m_lid.reset();
  return true;
}

void CLidRemoval::doLidRemoval(std::uint8_t* image, std::int32_t rows) {
  if (!init()) {
    term();
    return;
  }
  const auto* record = CoGetPointer<const LidRecord>(kConfigLidRecord);
  if (record == nullptr || image == nullptr) {
    term();
    return;
  }
  if (record->lidMethod == 1) {
    RemoveLid(image, rows);
  } else if (record->lidMethod < 1) {
    WriteLog("Using Legacy Lid Removal Algorithm");
    CTonemap tonemap;
    tonemap.MakeCurrentTonemap();
    // The tone map has to run before the matching, which compares the mapped pixels with the lid's
    // stored ones.
    tonemap.ApplyTonemap(image, rows);
    doLegacyLidRemoval(image, rows);
  } else if (record->lidMethod == 2) {
    HighGain(image, rows);
  }
  term();
}

void CLidRemoval::DifferenceFromLid(std::uint8_t* image, std::int32_t rows) {
  if (m_depth / 8 <= 1 || rows == 0 || !m_lid) return;
  const std::size_t stride = std::size_t(m_width) * 3;
  for (std::int32_t r = 0; r < std::min(rows, m_comparedRows); ++r) {
    std::uint8_t* p = image + std::size_t(r) * stride;
    const std::uint8_t* lid = m_lid->Row(r);
    for (std::int32_t c = 0; c < m_comparedWidth; ++c) {
      for (int k = 0; k < 3; ++k) {
        // The lid's bytes are blue, green, red: like channels meet.
        const int v = int(lid[std::size_t(c) * 3 + std::size_t(2 - k)]) - p[std::size_t(c) * 3 + k];
        // Stopping at 0 keeps a pixel brighter than the lid from wrapping round. Against a lid
        // value of 200, pixels of 190 and 220 give 10 and 0, which InvertImage() turns into 245
        // and 255, so whatever equals the lid ends up white.
        p[std::size_t(c) * 3 + k] = static_cast<std::uint8_t>(std::max(v, 0));
      }
    }
  }
}

void CLidRemoval::InvertImage(std::uint8_t* image, std::int32_t rows) {
  if (m_depth / 8 <= 1 || rows == 0 || !m_lid) return;
  const std::size_t stride = std::size_t(m_width) * 3;
  for (std::int32_t r = 0; r < std::min(rows, m_comparedRows); ++r) {
    std::uint8_t* p = image + std::size_t(r) * stride;
    for (std::size_t b = 0; b < std::size_t(m_comparedWidth) * 3; ++b) p[b] = 255 - p[b];
  }
}

void CLidRemoval::RemoveLid(std::uint8_t* image, std::int32_t rows) {
  WriteLog("Using New Lid Removal Algorithm");
  DifferenceFromLid(image, rows);
  InvertImage(image, rows);
  long n[5] = {240, 240, 240, 240, 240};
  const auto* record = CoGetPointer<const LidRecord>(kConfigLidRecord);
  if (record != nullptr) {
    // The extra zero byte ends the string even when the record fills its whole field. Numbers that
    // cannot be read keep their 240.
    char text[sizeof record->lidText + 1] = {};
    std::memcpy(text, record->lidText, sizeof record->lidText);
    std::sscanf(text, "%ld %ld %ld %ld %ld", &n[0], &n[1], &n[2], &n[3], &n[4]);
  }
  for (long& v : n) v = std::clamp(v, 0L, 255L);
  CHistogram histogram;
  const std::size_t stride = std::size_t(m_width) * 3;
  const std::int32_t compared = std::min(rows, m_comparedRows);
  // Entered row by row because BuildHistogram() takes rows as packed at the width it is given, and
  // the compared width can be less than the image's.
  for (std::int32_t r = 0; r < compared; ++r) {
    histogram.BuildHistogram(image + std::size_t(r) * stride, m_comparedWidth, 1, 24);
  }
  const std::int32_t percent = histogram.FindPercentile(180, 225);
  // Chooses between two pairs of level and lid colour. With n[2] at 30, a share of 31 percent
  // takes n[3] and n[4], while 30 percent still takes n[0] and n[1].
  const bool high = percent > n[2];
  WriteLogFmt(" Level %ld %ld %ld", long(percent), high ? n[3] : n[0], high ? n[4] : n[1]);
  AdjustLevels(image, m_width, rows, std::uint16_t(m_depth), 0, std::int32_t(high ? n[3] : n[0]), 0,
               255);
  CoPutValue(kScannerLidColor, high ? n[4] : n[1]);
}

bool CLidRemoval::doLegacyLidRemoval(std::uint8_t* image, std::int32_t rows) {
  if (!m_lid) return true;
  // The tolerance is per channel. At 75 pixels per inch a feeder scan of type zero needs 428
  // compared rows (5.71 inches) to get 33; 427 rows (5.69) stay at 28.
  const std::int32_t t =
      m_adfTypeZero && m_adfScan != 0 && double(m_comparedRows) / m_resolution > 5.7 ? 33 : 28;
  const bool colour = m_depth / 8 >= 2;
  const std::size_t bytes = colour ? 3 : 1;
  const std::size_t stride = m_lid->stride;
  // The window's lid offsets, the same position first: any match gives the
  // same result, so trying it first changes nothing but the time.
  std::vector<std::ptrdiff_t> window;
  window.push_back(0);
  for (int dy = -6; dy <= 6; ++dy) {
    for (int dx = -9; dx <= 9; ++dx) {
      if (dy != 0 || dx != 0)
        window.push_back(std::ptrdiff_t(dy) * std::ptrdiff_t(stride) + dx * 3);
    }
  }
  const std::uint8_t level = static_cast<std::uint8_t>(m_lidLevel);
  std::uint8_t* p = image;
  for (std::int32_t done = 0; done < rows && m_rowsDone + done < m_comparedRows; ++done) {
    const std::int32_t lr = m_rowsDone + done;
    const std::uint8_t* lidRow = m_lid->Row(lr);
    // These margins, with the column test below, keep the 6 rows and 9 columns of the window
    // inside the lid's pixels. Nearer the border only the pixel's own position is tried.
    const bool rowInterior =
        colour ? lr > 8 && lr < m_comparedRows - 9 : lr > 7 && lr < m_comparedRows - 8;
    for (std::int32_t c = 0; c < m_comparedWidth; ++c, p += bytes) {
      const bool interior = rowInterior && c > 9 && c < m_comparedWidth - 10;
      const std::uint8_t* here = lidRow + std::size_t(c) * 3;
      const std::size_t tries = interior ? window.size() : 1;
      for (std::size_t k = 0; k < tries; ++k) {
        const std::uint8_t* l = here + window[k];
        bool match;
        if (colour) {
          match = std::abs(p[0] - l[2]) <= t && std::abs(p[1] - l[1]) <= t &&
                  std::abs(p[2] - l[0]) <= t;
        } else {
          // The weights add up to 256, so the shift by 8 brings white back to exactly 255.
          const int grey = (77 * l[2] + 150 * l[1] + 29 * l[0]) >> 8;
          match = std::abs(p[0] - grey) <= t;
        }
        if (match) {
          std::memset(p, level, bytes);
          break;
        }
      }
    }
    // Steps over the image columns to the right of the lid; without it each following row would
    // start too far left.
    p += std::size_t(m_extraWidth) * bytes;
  }
  // Lets an image be handed over in bands after a single init(), the next call resuming at the
  // right lid row. doLidRemoval() starts again from 0 each time.
  m_rowsDone += rows;
  return true;
}

void CLidRemoval::HighGain(std::uint8_t* image, std::int32_t rows) {
  WriteLog("Using High Gain Algorithm");
  const double w = -0.642963;
  // The nine weights add up to about 1, so a flat area keeps its level while differences between
  // neighbours are amplified.
  const double kernel[9] = {w, w, w, w, 6.143702, w, w, w, w};
  Apply3x3Kernel(image, m_width, rows, m_width * 3, kernel);
  AdjustLevels(image, m_width, rows, std::uint16_t(m_depth), 0, 220, 0, 255);
  CoPutValue(kScannerLidColor, 240);
}

}  // namespace orv::finding
