// The infrared dust and scratch stage: the whole scan read, the steps of
// ThwDustnScratchnSmooth.h run once over it, then one line a call.

#include "platform/carbon/MacMemory.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/enhance/DustDebug.h"
#include "scanner/enhance/ThwDustnScratchnSmooth.h"
#include "scanner/pipeline/Neuron.h"
#include "scanner/pipeline/TIFFFile.h"
#include "scanner/tone/ToneSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

namespace {

// The constructor subscribes to these ids and the destructor cancels them from the same list, so
// an id added here also needs a case in CoReceiveMessage, whose default ignores it.
constexpr COLLAB_MSG kWithUpdate[] = {kIMdustAndScratchEnabled, kIMdustAndScratchLevel,
                                      kIMhwDustnscratchCount, kIMhwDustnscratchCoeffs};
constexpr char kName[] = "ThwDustnScratchnSmooth";

// Vectors of the pass, false without memory.
template <class T>
bool Allocate(std::vector<T>* v, std::size_t n) {
  // The byte count is put to the platform's memory check first. A refusal there and a bad_alloc
  // from assign both come back as false, so no exception leaves the stage. On success every
  // element is zero.
  if (!orv::carbon::MayAllocate(static_cast<std::int64_t>(n * sizeof(T)))) return false;
  try {
    v->assign(n, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

ThwDustnScratchnSmooth::ThwDustnScratchnSmooth(cCollabMap* board)
    : TransformSW(board), fRegions({0, 2}) {
  NoiseEst::SqrtTableInitialize();
  // Bypassed until postInit has looked at the input type and the board's switches.
  fBypass = 1;
  CoPublish(kIMhwDustAndScratchEnabled);
  for (COLLAB_MSG id : kWithUpdate) CoSubscribeAndUpdate(id);
  orv::tone::SubscribePhotoMessages(*this);
  std::snprintf(fDebugName, sizeof fDebugName, "%s", kName);
  if (Transform::DebugNumber("DNSDebug") != 0) {
    const std::string folder = orv::enhance::DustDebugFolder();
    // A folder name that does not fit fDebugFolder is dropped rather than cut short, and fLogPath
    // then stays empty, which turns the log off. Otherwise the log of an earlier run is deleted
    // here, so AppendDustLog starts a new one.
    if (!folder.empty() && folder.size() < sizeof fDebugFolder) {
      std::snprintf(fDebugFolder, sizeof fDebugFolder, "%s", folder.c_str());
      fLogPath = folder + "/" + kName + ".txt";
      ::unlink(fLogPath.c_str());
    }
  }
  // Needs fDebugName and fDebugFolder, both set above. The files opened here are closed at once by
  // DebugTerm; postInit opens them again for a real pass.
  DebugInit();
  DebugTerm();
}

ThwDustnScratchnSmooth::~ThwDustnScratchnSmooth() {
  DebugTerm();
  Release();
  fRegions.Forget();
  CoUnPublish(kIMhwDustAndScratchEnabled);
  for (COLLAB_MSG id : kWithUpdate) CoCancelSubscription(id);
  orv::tone::CancelPhotoMessages(*this);
}

COLLAB_VALUE ThwDustnScratchnSmooth::CoPublisherGetValue(COLLAB_MSG id) {
  // The value published under this id is the off switch: non-zero bypasses the stage at the next
  // postInit, 0 lets it run. It starts at 1.
  return id == kIMhwDustAndScratchEnabled ? fInfraredOff : 0;
}

void ThwDustnScratchnSmooth::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMhwDustAndScratchEnabled) fInfraredOff = CollabInt(value) != 0 ? 1 : 0;
}

void ThwDustnScratchnSmooth::CoReceiveMessage(COLLAB_MSG id) {
  // Page and photo messages are handled first, and one that PhotoMessage takes never reaches the
  // switch below.
  if (orv::tone::PhotoMessage(*this, id)) return;
  // Its own restore's posts: the record just restored stands.
  if (fRestoring && (id == kIMdustAndScratchEnabled || id == kIMdustAndScratchLevel)) return;
  switch (id) {
    case kIMdustAndScratchEnabled:
      fEnabled = CollabInt(CoGetValue(id)) != 0 ? 1 : 0;
      return;
    case kIMdustAndScratchLevel:
      fLevel = CollabInt(CoGetValue(id));
      return;
    case kIMhwDustnscratchCount:
      fCoefficientCount = CollabInt(CoGetValue(id));
      return;
    case kIMhwDustnscratchCoeffs:
      // The records are borrowed: this class keeps the pointer and never frees it. They are read
      // in postInit, together with the count that comes in its own message, so a change during a
      // pass takes effect at the next one.
      fCoefficients = CollabRecord<_HW_DUSTNSCRATCH_COEFFS>(CoGetValue(id));
      return;
    default:
      return;
  }
}

void ThwDustnScratchnSmooth::SaveState(std::uint32_t page, std::uint32_t photo) {
  fRegions.Save(page, photo, {fEnabled, fLevel});
}

void ThwDustnScratchnSmooth::RestoreState(std::uint32_t page, std::uint32_t photo) {
  const HWDustnscratchRegion r = fRegions.Restore(page, photo);
  fEnabled = r.enabled;
  fLevel = r.level;
  // The flag covers just the two posts, so it holds back only messages that arrive before
  // CoPostMessage returns. The fields are set before the posts, so whoever reads them in response
  // finds the restored values.
  fRestoring = true;
  CoPostMessage(kIMdustAndScratchEnabled);
  CoPostMessage(kIMdustAndScratchLevel);
  fRestoring = false;
}

void ThwDustnScratchnSmooth::DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  orv::enhance::AppendDustLog(fLogPath, format, args);
  va_end(args);
}

std::int16_t ThwDustnScratchnSmooth::DebugInit() {
  std::int16_t result = Transform::DebugInit();
  // The stage's own dumps follow the framework's, and the first error ends the loop. A file still
  // open from an earlier call is closed before its path is replaced. The result is kept in
  // fLastDebugResult, which DebugTerm returns.
  for (StageDump* d : {&fIrDump, &fSigmaDump, &fMedDump}) {
    if (result != 0) break;
    d->dump.enabled = DebugCheck(fDebugName, d->kind, d->dump.enabled);
    if (!d->dump.enabled) continue;
    DebugTermFile(d->dump.path, d->dump.file, &d->dump.linesWritten, fPlaneMap);
    DebugGetFilename(fDebugFolder, fDebugName, d->suffix, d->dump.path);
    result = DebugCreateFile(d->dump.path, d->dump.file, &d->dump.linesWritten, fPlaneMap, 1);
  }
  fLastDebugResult = result;
  return result;
}

std::int16_t ThwDustnScratchnSmooth::DebugTerm() {
  Transform::DebugTerm();
  for (StageDump* d : {&fIrDump, &fSigmaDump, &fMedDump}) {
    DebugTermFile(d->dump.path, d->dump.file, &d->dump.linesWritten, fPlaneMap);
  }
  return fLastDebugResult;
}

bool ThwDustnScratchnSmooth::Stopped() {
  // The queue is pumped before the cancel value is read, so a cancel still waiting in it can be
  // seen by this very call.
  ClearMessageQueue(this)();
  return CollabInt(CoGetValue(kIMcancel)) != 0;
}

hwdust::IrImage ThwDustnScratchnSmooth::Image() const {
  // A view into fWhole, not a copy: the infrared steps write their results through it. It is valid
  // until Release empties the buffer.
  return {reinterpret_cast<std::uint16_t*>(fWhole.data()), fInputMap.fWidth, fInputMap.fHeight,
          fInputMap.fSamplesPerPixel};
}

std::uint16_t* ThwDustnScratchnSmooth::OutputRow(std::int32_t line) const {
  return reinterpret_cast<std::uint16_t*>(
      fOutput.data() + std::int64_t(fOutputSlots[std::size_t(line)]) * fOutputMap.fBytesPerRow);
}

std::uint8_t* ThwDustnScratchnSmooth::LabelRow(std::int32_t line) const {
  // Labels share the slot of their output row but are packed one byte a pixel, so the step is the
  // width.
  return const_cast<std::uint8_t*>(fLabels.data()) +
         std::size_t(fOutputSlots[std::size_t(line)]) * std::size_t(fInputMap.fWidth);
}

void ThwDustnScratchnSmooth::Release() {
  // Runs on failure, at the end of a pass and on destruction, and may run several times in one
  // pass. The statistics, the edges and the repair count are left as they are.
  fNoise.term();
  fKernel = {};
  fErodedSlots = {};
  fOutputSlots = {};
  fEroded = {};
  fLabels = {};
  fDumpLine = {};
  fWhole.resize(0);
  fInput.resize(0);
  fOutput.resize(0);
}

std::int16_t ThwDustnScratchnSmooth::postInit() {
  fFailed = 0;
  fRepaired = 0;
  fImageRead = 0;
  fLineCount = 0;
  const TransformMap& in = fInputMap;
  const bool film = in.fType == kTypeRGBI16 || in.fType == kTypeGrayI16;
  // All conditions must hold for the stage to run: removal not switched off, the adapter in use,
  // no Kodachrome, 16-bit samples and an infrared type. When bypassed, the output map is left
  // alone and nothing is allocated.
  fBypass = fInfraredOff != 0 || CollabInt(CoGetValue(kIMxpaScanEnabled)) == 0 ||
                    CollabInt(CoGetValue(kIMkodachromeEnabled)) != 0 ||
                    in.fFormat != kFormat16Bit || !film
                ? 1
                : 0;
  if (fBypass != 0) return 0;
  // Drops the infrared sample from the output format. This comes before fOutput is resized,
  // because its rows are addressed with this map's bytes per row.
  fOutputMap.type(in.fType == kTypeRGBI16 ? kTypeRGB16 : kTypeGray16);
  fPlaneMap = in;
  fPlaneMap.type(kTypeGray16);

  fParameters =
      hwdust::ChooseParameters(fCoefficients, fCoefficientCount,
                               hwdust::EffectiveResolution(in.fXResolution, in.fXScale), fLevel);
  const std::int32_t w = fParameters.window;
  fErodedIndex = 0;
  fOutputIndex = 0;
  DebugPrint("%s: m_y_threshConst = %5.4lf, m_cc_threshConst = %5.4lf\n", kName, 1.0, 1.0);
  DebugPrint("                        m_irT1          = %5.4lf, m_irT2           = %5.4lf\n",
             fParameters.t1, fParameters.t2);
  DebugPrint("                        m_wsize         = %6d, m_sigma          = %5.4lf\n\n", w,
             fParameters.sigma);

  const auto width = std::size_t(in.fWidth);
  const auto height = std::size_t(in.fHeight);
  std::size_t whole = 0;
  // The size check stands first, so a negative or overflowing image size ends the chain before any
  // allocation. For a window of 5 the pass then holds 25 kernel values, 9 eroded rows, 5 label
  // rows, 5 output rows and the whole scan.
  if (!hwdust::WholeImageBytes(in.fBytesPerRow, in.fHeight, &whole) ||
      !Allocate(&fKernel, std::size_t(w) * std::size_t(w)) || !Allocate(&fErodedSlots, height) ||
      !Allocate(&fOutputSlots, height) || !Allocate(&fEroded, std::size_t(2 * w - 1) * width) ||
      !Allocate(&fLabels, std::size_t(w) * width) || !fWhole.resize(in.fHeight) ||
      !fOutput.resize(w)) {
    Release();
    return 2;
  }
  hwdust::Make2DGaussian(fKernel.data(), w, fParameters.sigma);
  try {
    // Activity 2550 and below gives 0, 12750 and above gives 1.0; 7650 gives (7650 - 2550) / 10200
    // = 0.5. Filling the table can throw, hence the catch.
    fActivity.init(2550, 12750);
  } catch (const std::bad_alloc&) {
    Release();
    return 2;
  }
  if (fNoise.init(in.fWidth, in.fHeight, in.fSamplesPerPixel, w, w, w - 1, w / 2) != 0) {
    Release();
    return 2;
  }
  return DebugInit();
}

std::int16_t ThwDustnScratchnSmooth::postTerm() {
  if (fBypass == 0 && fInfraredOff == 0) {
    Release();
    DebugTerm();
  }
  return 0;
}

std::int16_t ThwDustnScratchnSmooth::ReadWholeImage(std::int32_t n) {
  const std::int32_t height = fInputMap.fHeight;
  // Holds the largest batch asked for below; the first request is for n lines, the later ones for
  // a single line.
  if (!fInput.resize(std::max(n, 1))) return 2;
  DebugPrint("%s: %35s:\t%s", kName, "Initiate scan start time",
             static_cast<const char*>(formatMDYString()));
  std::int32_t want = n;
  std::int32_t at = 0;
  while (at < height) {
    std::int32_t got = std::min(want, height - at);
    // Without an upstream stage the read fails with 22.
    const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&got, &fInput) : 22;
    if (result != 0) return result;
    // A successful call that brings no line would keep this loop running for ever, so it counts as
    // an error.
    if (got <= 0) return kivra_error::kProgrammer;
    // Clipped again after the call: a count larger than requested must not carry the copy past the
    // end of fWhole.
    got = std::min(got, height - at);
    std::memcpy(fWhole.data() + std::int64_t(at) * fInputMap.fBytesPerRow, fInput.data(),
                std::size_t(got) * std::size_t(fInputMap.fBytesPerRow));
    DebugGetImageSrc(got, &fInput);
    at += got;
    // From here on one line a request, so that the cancel is checked after each row.
    want = 1;
    if (Stopped()) return 1;
  }
  fInput.resize(0);
  return 0;
}

std::int16_t ThwDustnScratchnSmooth::Prepare() {
  DebugPrint("%s: level = %d\n%s: %35s:\t%s", kName, fLevel, kName,
             "end scan time/start processing time", static_cast<const char*>(formatMDYString()));
  const hwdust::IrImage image = Image();
  const hwdust::RowHook hook = [this] { return Stopped(); };
  // The order of the steps is fixed. This one rewrites the infrared in place and yields the
  // background and noise that the confidence step measures against.
  std::int16_t result = hwdust::dnsDecorrelateImage(image, &fStatistics, hook);
  if (result == 0 && fStatistics.fitted) {
    DebugPrint("\nFit parameters: %4.3f %4.3f\n", fStatistics.a, fStatistics.b);
    DebugPrint("IR statistics Background=%4.3f Noise=%4.3f\n\n", fStatistics.background,
               fStatistics.noise);
  }
  if (result == 0) {
    result =
        hwdust::dnsComputeIRConfidence(image, fStatistics, fParameters.t1, fParameters.t2, hook);
  }
  if (result != 0) return result;
  // Must follow the confidence step, since an edge is found by non-zero confidence, not by raw
  // infrared.
  fEdges = hwdust::findImageEdge(image);
  DebugPrint("\nImage edge found: top=%d, bottom=%d, left=%d, right=%d\n\n", fEdges.top,
             fEdges.bottom, fEdges.left, fEdges.right);
  fLineCount = 0;
  fImageRead = 1;
  const std::int32_t w = fParameters.window;
  const std::int32_t height = fInputMap.fHeight;
  for (std::int32_t i = 0; i < 2 * (w - 1) && result == 0; ++i) {
    if (i < height) result = Erode(i);
    const std::int32_t line = i - (w - 1);
    if (result == 0 && line >= 0 && line < height) result = Smooth(line);
  }
  return result;
}

std::int16_t ThwDustnScratchnSmooth::Erode(std::int32_t line) {
  const hwdust::IrImage image = Image();
  // The noise estimator is fed here and read in Smooth, which runs w - 1 lines behind. Lines must
  // therefore come in ascending order, each once; the ring slots rely on the same order.
  fNoise.PutImageLine(image.Pixel(line, 0));
  const std::int32_t ring = 2 * fParameters.window - 1;
  fErodedSlots[std::size_t(line)] = fErodedIndex;
  // Reads the neighbouring lines from the whole scan and writes to the ring, so the confidences in
  // the scan stay uneroded for the next line.
  hwdust::dnsErodeSmDiamond(image, line,
                            fEroded.data() + std::size_t(fErodedIndex) * std::size_t(image.width));
  fErodedIndex = (fErodedIndex + 1) % ring;
  return 0;
}

std::int16_t ThwDustnScratchnSmooth::Smooth(std::int32_t line) {
  // May be null; dnsConfSmooth then returns 2, and the caller ends the pass.
  const std::uint16_t* noise = fNoise.GetNoise();
  // The slot has to be recorded before OutputRow and LabelRow are called below, as both look it
  // up.
  fOutputSlots[std::size_t(line)] = fOutputIndex;
  fOutputIndex = (fOutputIndex + 1) % fParameters.window;
  hwdust::SmoothInput input;
  input.image = Image();
  input.slots = fErodedSlots.data();
  input.ring = fEroded.data();
  input.kernel = fKernel.data();
  input.activity = &fActivity;
  input.edges = fEdges;
  input.w = fParameters.window;
  const std::int16_t result =
      hwdust::dnsConfSmooth(input, line, noise, OutputRow(line), LabelRow(line));
  if (result == 0) DumpSmoothed(line, noise);
  return result;
}

std::int16_t ThwDustnScratchnSmooth::Repair(std::int32_t line) {
  hwdust::RepairLines lines;
  lines.output = [this](std::int32_t y) { return OutputRow(y); };
  lines.labels = [this](std::int32_t y) { return LabelRow(y); };
  lines.width = fInputMap.fWidth;
  lines.height = fInputMap.fHeight;
  lines.spp = fOutputMap.fSamplesPerPixel;
  const std::uint8_t* labels = LabelRow(line);
  const auto untrusted = [&] {
    return std::count(labels, labels + lines.width, std::uint8_t(hwdust::kNoConfidence));
  };
  // A rebuilt pixel is relabelled kGood, so the drop in the count is the number repaired: 12
  // before and 3 after adds 9. Pixels in the border or off the film keep their label and are not
  // counted.
  const std::int64_t before = untrusted();
  // Works in place on the output ring and reads up to half a window of rows on either side, so
  // those rows must already be smoothed and not yet overwritten. The rows above have had their own
  // repair by then.
  const std::int16_t result =
      hwdust::dnsRepairNoConfPixels(lines, fEdges, fParameters.window, line);
  fRepaired += before - untrusted();
  return result;
}

void ThwDustnScratchnSmooth::DumpSmoothed(std::int32_t line, const std::uint16_t* noise) {
  const bool ir = fIrDump.dump.file != nullptr;
  const bool sigma = fSigmaDump.dump.file != nullptr;
  const bool med = fMedDump.dump.file != nullptr;
  if (!ir && !sigma && !med) return;
  const std::int32_t width = fInputMap.fWidth;
  // Without memory the dump is skipped and the pass goes on.
  if (fDumpLine.size() != std::size_t(width) && !Allocate(&fDumpLine, std::size_t(width))) return;
  const auto bytes = reinterpret_cast<const std::uint8_t*>(fDumpLine.data());
  const double* eroded =
      fEroded.data() + std::size_t(fErodedSlots[std::size_t(line)]) * std::size_t(width);
  // Eight-bit values in the high byte of each sample: 0, then the value.
  if (ir) {
    for (std::int32_t x = 0; x < width; ++x) {
      // The eroded value is a confidence divided by 255; multiplying and rounding restores the
      // whole number, so 1.0 is stored as 255 << 8 = 65280.
      fDumpLine[std::size_t(x)] = std::uint16_t(std::lround(eroded[x] * 255.0) << 8);
    }
    DebugGetImageFile(1, bytes, fIrDump.dump.path, fIrDump.dump.file, &fIrDump.dump.linesWritten,
                      fPlaneMap);
  }
  if (sigma && noise != nullptr) {
    for (std::int32_t x = 0; x < width; ++x) {
      // 1023 << 6 is 65472, the largest that fits; 1024 << 6 would wrap to 0 in 16 bits, so larger
      // noise is shown as 65535.
      fDumpLine[std::size_t(x)] = noise[x] < 1024 ? std::uint16_t(noise[x] << 6) : 65535;
    }
    DebugGetImageFile(1, bytes, fSigmaDump.dump.path, fSigmaDump.dump.file,
                      &fSigmaDump.dump.linesWritten, fPlaneMap);
  }
  if (med) {
    const std::int32_t half = Half();
    // The border and the area off the film, which the smoothing only copies, have no activity and
    // are dumped as 0.
    const bool rowInside = line >= half && line < fInputMap.fHeight - half && line >= fEdges.top &&
                           line <= fEdges.bottom;
    const hwdust::IrImage image = Image();
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint16_t value = 0;
      if (rowInside && x >= half && x < width - half && x >= fEdges.left && x <= fEdges.right) {
        // Computed anew for the dump, from the first sample only: red, or grey.
        const double ramp =
            fActivity(hwdust::localActivity(image.pixels, fErodedSlots.data(), fEroded.data(), half,
                                            line, x, width, image.samples, 0));
        // Truncated, not rounded: a ramp of 0.5 gives 127, stored as 32512.
        value = std::uint16_t(std::uint32_t(ramp * 255.0) << 8);
      }
      fDumpLine[std::size_t(x)] = value;
    }
    DebugGetImageFile(1, bytes, fMedDump.dump.path, fMedDump.dump.file, &fMedDump.dump.linesWritten,
                      fPlaneMap);
  }
}

std::int16_t ThwDustnScratchnSmooth::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0) {
    const std::int16_t result = Transform::getImage(count, out);
    if (result == 0 && count != nullptr) {
      DebugGetImageSrc(*count, out);
      fLineCount += *count;
    }
    return result;
  }
  if (count == nullptr || *count < 0) return kivra_error::kProgrammer;
  // The error is kept in fFailed, so later calls return it again without touching the released
  // buffers, until postInit clears it.
  const auto fail = [this, count](std::int16_t result) {
    *count = 0;
    fFailed = result;
    Release();
    return result;
  };
  if (fFailed != 0) return fail(fFailed);
  const std::int32_t height = fOutputMap.fHeight;
  // n limits the request to the lines left and sizes the first read; however many lines are asked
  // for, one is delivered.
  const std::int32_t n = std::min(*count, height - fLineCount);
  if (n <= 0) {
    *count = 0;
    return 0;
  }
  if (fImageRead == 0) {
    std::int16_t result = ReadWholeImage(n);
    if (result == 0) result = Prepare();
    if (result != 0) return fail(result);
  }
  if (Stopped()) return fail(1);
  const std::int32_t w = fParameters.window;
  const std::int32_t h = fLineCount;
  std::int16_t result = 0;
  if (h + 2 * (w - 1) < height) result = Erode(h + 2 * (w - 1));
  if (result == 0 && h + (w - 1) < height) result = Smooth(h + (w - 1));
  if (result == 0 && h + Half() < height) result = Repair(h + Half());
  if (result != 0) return fail(result);
  // Line h had its repair half a window of calls ago, and its slot is reused by the next call, so
  // it is copied out now. Without a buffer the line still counts as delivered.
  if (out != nullptr && out->data() != nullptr) {
    std::memcpy(out->data(), OutputRow(h), std::size_t(fOutputMap.fBytesPerRow));
  }
  DebugGetImageDst(1, out);
  ++fLineCount;
  ++fLinesDelivered;
  *count = 1;
  if (fLineCount == height) {
    DebugPrint("%s: %35s:\t%s", kName, "end time", static_cast<const char*>(formatMDYString()));
  }
  return 0;
}
