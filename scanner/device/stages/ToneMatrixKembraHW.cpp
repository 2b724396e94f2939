/*
 * Two hardware stages that let the scanner itself apply a colour matrix and tone curves. Each
 * offers a control through getControl, turns the settled control into driver data in init, and
 * goes back to neutral values in preTerm. The matrix stage sends its nine numbers straight to the
 * driver. The tone stage samples three 65536-entry curves into tables of the driver's own format
 * and publishes their address, and the scanner source sends them. For one-bit types it first asks
 * whether the driver can threshold by itself.
 */
#include "platform/win32compat/Win32Misc.h"
#include "scanner/device/stages/KembraStages.h"

#include <cstring>
#include <new>

const double PassThruMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

namespace {

constexpr IMAGE_TYPE kLineArt = 24;
constexpr IMAGE_TYPE kThresholded = 26;

// log2 of a power of two from 1 to 65536 that divides 65536, else -1.
int Log2Dividing65536(std::uint64_t n) {
  // 4096 gives 12, while 1000 and 0 match no power and give -1.
  for (int k = 0; k <= 16; ++k) {
    if (n == (std::uint64_t{1} << k)) return k;
  }
  return -1;
}

}  // namespace

TmatrKembraHW::TmatrKembraHW(cCollabMap* board, IKembra* driver)
    : TransformHW(board), fDriver(driver) {
  initMatrix();
}

// The scanner's print matrix applies to reflective scans on a scanner with its own matrix. In
// other cases, or when no matrix is published, the identity stays.
void TmatrKembraHW::initMatrix() {
  fControl.matrix.mat(PassThruMatrix);
  if (CoGetValue(kIMscannerHasRGBMatrix) != 0 && CoGetValue(kIMxpaScanEnabled) == 0) {
    const double* print = CollabRecord<double>(CoGetValue(kIMprintMatrix));
    fControl.matrix.mat(print != nullptr ? print : PassThruMatrix);
  }
}

// The matrix is set afresh because the scan mode may have changed since the last pass. A null
// return means that this scanner offers no matrix control.
TscanControl* TmatrKembraHW::getControl() {
  initMatrix();
  return CoGetValue(kIMscannerHasRGBMatrix) != 0 ? &fControl : nullptr;
}

std::int16_t TmatrKembraHW::init() {
  const std::int16_t result = Transform::init();
  if (result != 0) return result;
  // Without a hardware matrix the stage passes the map through and sends the driver nothing.
  if (CoGetValue(kIMscannerHasRGBMatrix) == 0 || fDriver == nullptr) return 0;
  double nine[9];
  for (short r = 0; r < 3; ++r)
    for (short c = 0; c < 3; ++c) nine[r * 3 + c] = fControl.matrix.mat(r, c);
  fDriver->initHWMatrix(nine);
  return 0;
}

std::int16_t TmatrKembraHW::preTerm() {
  initMatrix();
  return 0;
}

TlutKembraHW::TlutKembraHW(cCollabMap* board, IKembra* driver)
    : TransformHW(board), fDriver(driver) {
  for (auto& curve : fCurves) {
    curve.reset(new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain));
    // A curve that could not get its storage is dropped to null, so later code needs just the one
    // null test.
    if (curve != nullptr && curve->size() == 0) curve.reset();
  }
  // The control borrows the curves; fCurves keeps owning them, so they must not be replaced while
  // the control is in use.
  fTone.red = fCurves[0].get();
  fTone.green = fCurves[1].get();
  fTone.blue = fCurves[2].get();
  SetCurvesIdentity();
  if (fDriver != nullptr) fDriver->AddRef();
  for (COLLAB_MSG id :
       {kIMscannerToneRed, kIMscannerToneGreen, kIMscannerToneBlue, kIMscannerGammaTables}) {
    CoPublish(id);
  }
}

TlutKembraHW::~TlutKembraHW() {
  // The ids are withdrawn first, so no reader can be given the address of a curve or table that is
  // about to go.
  for (COLLAB_MSG id :
       {kIMscannerToneRed, kIMscannerToneGreen, kIMscannerToneBlue, kIMscannerGammaTables}) {
    CoUnPublish(id);
  }
  if (fDriver != nullptr) fDriver->Release();
}

COLLAB_VALUE TlutKembraHW::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMscannerToneRed:
      return CollabAddress(fTone.red);
    case kIMscannerToneGreen:
      return CollabAddress(fTone.green);
    case kIMscannerToneBlue:
      return CollabAddress(fTone.blue);
    case kIMscannerGammaTables:
      return CollabAddress(&fTables);
    default:
      return 0;
  }
}

std::int16_t TlutKembraHW::putType(IMAGE_TYPE type) {
  fRequestedType = type;
  return 0;
}

std::int16_t TlutKembraHW::putDeepPixel(std::uint8_t deepPixel) {
  fDeepPixel = deepPixel;
  return 0;
}

void TlutKembraHW::SetCurvesIdentity() {
  for (auto& curve : fCurves) {
    if (curve != nullptr) curve->identity();
  }
}

// The record is cleared along with the bytes, so its published pointers never outlast them. Size 0
// also makes the next createScannerTonemap allocate again.
void TlutKembraHW::FreeTables() {
  for (auto& table : fTableBytes) table.reset();
  fTables = KembraGammaTables{};
}

TscanControl* TlutKembraHW::getControl() {
  std::memset(fHalf.matrix, 0, sizeof fHalf.matrix);
  fOneBitAccepted = 0;
  const bool oneBit = fRequestedType == kLineArt || fRequestedType == kThresholded;
  if (oneBit && CoGetValue(kIMisPreview) == 0 && fDriver != nullptr) {
    _IMAGE_TYPE request{};
    request.colorChannel = KembraColorChannel(CollabInt(CoGetValue(kIMgrayChannel)));
    request.bitsPerChannel = 1;
    if (fRequestedType == kThresholded) {
      // The 16-bit threshold is brought down to 8 bits: 32768 becomes 128. Values below 256 would
      // become 0 and are raised to 1.
      request.ditherThreshold = CollabInt(CoGetValue(kIMblackWhiteThreshold)) / 256;
      if (request.ditherThreshold == 0) request.ditherThreshold = 1;
    }
    const std::int32_t channel = request.colorChannel;
    fDriver->initImtyp(&request);
    // The driver may rewrite the request. One-bit scanning counts as accepted only if both the
    // depth and the channel come back as asked; otherwise the tone curves are offered below.
    if (request.bitsPerChannel == 1 && request.colorChannel == channel) {
      fOneBitAccepted = 1;
      return &fHalf;
    }
  }
  fTone.mode = 3;
  // Deep-pixel and transparency scans get straight curves and no control to adjust.
  if (fDeepPixel != 0 || CoGetValue(kIMxpaScanEnabled) != 0) {
    SetCurvesIdentity();
    return nullptr;
  }
  for (auto& curve : fCurves) {
    if (curve != nullptr) curve->gamma(2.2, 4.0);
  }
  return &fTone;
}

std::int16_t TlutKembraHW::init() {
  const std::int16_t result = Transform::init();
  if (result != 0) return result;
  if (fCurves[0] == nullptr) return kivra_error::kOutOfMemory;
  // A failure here does not fail init. It shows as a table size of 0, which setScannerTonemap
  // reports if the driver wants tables.
  createScannerTonemap();
  return 0;
}

std::int16_t TlutKembraHW::preTerm() {
  SetCurvesIdentity();
  return 0;
}

std::int16_t TlutKembraHW::createScannerTonemap() {
  const auto entries = static_cast<std::uint32_t>(CollabInt(CoGetValue(kIMscannerGammaEntries)));
  const auto maxValue = static_cast<std::uint32_t>(CollabInt(CoGetValue(kIMscannerGammaMaxValue)));
  const std::int32_t bytes = CollabInt(CoGetValue(kIMscannerGammaBytes));
  // These are the shifts from 16 bits to the driver's format: 4096 entries give a = 4, and a
  // maximum of 255 gives b = 8. A size that is no fitting power of two gives 17 and is refused
  // below.
  const int a = 16 - Log2Dividing65536(entries);
  const int b = 16 - Log2Dividing65536(std::uint64_t{maxValue} + 1);
  if ((bytes != 1 && bytes != 2) || a > 16 || b > 16) {
    // Tables sent in a format the driver did not give would be misread.
    OutputDebugString("TlutKembraHW: the scanner's gamma-table format cannot be sampled\n");
    FreeTables();
    return 0;
  }
  const std::int32_t tableBytes = static_cast<std::int32_t>(entries) * bytes;
  // Tables of the right size are used again, so their published addresses stay the same.
  if (fTables.size != tableBytes) {
    FreeTables();
    for (auto& table : fTableBytes) {
      table.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(tableBytes)]);
      if (table == nullptr) {
        FreeTables();
        return 0;
      }
    }
    fTables.size = tableBytes;
    fTables.red = fTableBytes[0].get();
    fTables.green = fTableBytes[1].get();
    fTables.blue = fTableBytes[2].get();
  }

  auto put = [&](int table, std::uint32_t index, std::uint32_t value) {
    std::uint8_t* base = fTableBytes[table].get();
    if (bytes == 1) {
      base[index] = static_cast<std::uint8_t>(value);
    } else {
      const auto v = static_cast<std::uint16_t>(value);
      // Two-byte entries are written in the machine's byte order; index 3 lands at byte 6.
      std::memcpy(base + index * 2, &v, 2);
    }
  };

  if (fOneBitAccepted != 0) {
    bool someThreshold = false;
    for (std::uint8_t v : fHalf.matrix) someThreshold = someThreshold || v != 0;
    bool complete = false;
    if (fRequestedType == kLineArt && someThreshold) {
      for (auto& table : fTableBytes) {
        std::memset(table.get(), static_cast<int>(maxValue & 0xFF),
                    static_cast<std::size_t>(tableBytes));
      }
      // The 8-bit threshold is scaled to the table: 128 with 4096 entries gives 2048. Entries 0 to
      // 2048 become black and the rest keep the fill value. As the threshold is at most 255, t
      // stays inside the table.
      const std::uint32_t t = fHalf.matrix[0] * entries / 256;
      for (int k = 0; k < 3; ++k)
        for (std::uint32_t i = 0; i <= t; ++i) put(k, i, 0);
      complete = true;
    } else {
      SetCurvesIdentity();
    }
    // getControl probed the driver with a provisional threshold, so the settled one is sent now.
    // Line art sends 0 because its tables already do the cut.
    if (someThreshold && fDriver != nullptr) {
      _IMAGE_TYPE request{};
      request.colorChannel = KembraColorChannel(CollabInt(CoGetValue(kIMgrayChannel)));
      request.bitsPerChannel = 1;
      request.ditherThreshold = fRequestedType == kThresholded ? fHalf.matrix[0] : 0;
      fDriver->initImtyp(&request);
      fOutputMap.type(fRequestedType == kThresholded ? kThresholded : kLineArt);
    }
    if (complete) return 0;
  }

  for (auto& table : fTableBytes) std::memset(table.get(), 0, static_cast<std::size_t>(tableBytes));
  // One sample is taken for each entry. With 4096 entries the step is 16, so i = 32768 fills entry
  // 2048; a curve value of 32768 there is stored as 128 when b is 8.
  const std::uint32_t step = 65536u / entries;
  for (std::uint32_t i = 0; i < 65536u; i += step) {
    for (int k = 0; k < 3; ++k) {
      const Ttonemap* curve = fCurves[k].get();
      const std::uint32_t value =
          curve != nullptr ? (*curve)[static_cast<std::int32_t>(i)] >> b : 0;
      put(k, i >> a, value);
    }
  }
  return 0;
}
