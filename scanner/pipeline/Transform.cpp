/*
 * Drives a pass by recursion along the stage links, with the pre and post hooks as the places
 * where a stage adds its own work. The two maps are the state handed along: init copies them down
 * the pipe, calcMap refreshes them without a new init, and term corrects their height. The links
 * must therefore be set with connectInput before init. TransformIterator walks the same links and
 * changes only its own position.
 */
#include "scanner/pipeline/Transform.h"

#include "platform/carbon/Clock.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/TIFFFile.h"
#include "scanner/pipeline/Tbuffer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Process-wide total. reserveDiskSpace adds the same amount here and to the stage's fReservedDisk,
// so that term can give back just that stage's share.
std::atomic<std::uint64_t> gReservedDisk{0};

}  // namespace

Transform::Dump::Dump() = default;
Transform::Dump::~Dump() = default;

Transform::Transform(cCollabMap* board) : cCollaborator(board) {
  fInputMap.type(kTypeRGB8);
  fOutputMap = fInputMap;
  // Dumps go to the private temporary folder.
  char folder[kPathSize];
  const DWORD length = GetTempPath(sizeof folder, folder);
  const std::string path = std::string(folder, length < sizeof folder ? length : 0) + "ImageDebug";
  // If no temporary folder is found, fDebugFolder stays empty, and DebugCreateFile then makes no
  // dump.
  if (length > 0 && path.size() < sizeof fDebugFolder) {
    std::memcpy(fDebugFolder, path.c_str(), path.size() + 1);
  }
}

// Closing a dump reads the board, which still works here because the cCollaborator base is
// destroyed after this body.
Transform::~Transform() { DebugTerm(); }

// Sets both directions in one call: init, getImage and term follow fUpstream, while calcMap and
// the palette calls follow fDownstream.
std::int16_t Transform::connectInput(Transform* upstream) {
  fUpstream = upstream;
  if (upstream != nullptr) upstream->fDownstream = this;
  return 0;
}

std::int16_t Transform::init() {
  fLinesDelivered = 0;
  const std::int16_t before = preInit();
  if (before != 0) return before;
  std::int16_t result = 0;
  if (fUpstream != nullptr) {
    result = fUpstream->init();
    // The copy comes before postInit, so a stage can read its input there and then change
    // fOutputMap. It is also made when the upstream failed; only postInit is skipped then.
    fInputMap = *fUpstream->getOutputMap();
    fOutputMap = fInputMap;
  }
  return result == 0 ? postInit() : result;
}

std::int16_t Transform::getImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0) return kivra_error::kProgrammer;
  std::int16_t result = 0;
  // Bypass needs an upstream and a software stage. A stage at the head of the pipe runs its own
  // hooks even with fBypass set.
  if (fBypass != 0 && fHardware == 0 && fUpstream != nullptr) {
    result = fUpstream->getImage(count, out);
  } else {
    preGetImage(count, out);
    if (fUpstream != nullptr) result = fUpstream->getImage(count, out);
    if (result == 0) result = postGetImage(count, out);
  }
  if (result == 0 && fHardware == 0) fLinesDelivered += *count;
  return result;
}

std::int16_t Transform::term() {
  std::int16_t result;
  const std::int16_t before = preTerm();
  if (before != 0) {
    // A preTerm failure does not stop the clean-up: the upstream and this stage still end, but the
    // maps stay as they were and the preTerm error is returned.
    if (fUpstream != nullptr) fUpstream->term();
    postTerm();
    result = before;
  } else if (fUpstream != nullptr) {
    const std::int16_t upstream = fUpstream->term();
    // If 3000 lines were announced and 2400 came, the upstream's map now says 2400. Only the
    // height goes into fOutputMap, which keeps the width and format postInit chose, and the next
    // stage down copies it in turn.
    fInputMap = *fUpstream->getOutputMap();
    // The lines that really came through travel down the pipe.
    if (fInputMap.fHeight != fOutputMap.fHeight) fOutputMap.height(fInputMap.fHeight);
    const std::int16_t after = postTerm();
    // The upstream's error wins over this stage's own, so the caller sees the failure nearest the
    // source.
    result = upstream != 0 ? upstream : after;
  } else {
    result = postTerm();
  }
  gReservedDisk -= fReservedDisk;
  // Cleared so that a second term does not subtract the same share again.
  fReservedDisk = 0;
  return result;
}

// Hands out the stage's own map, not a copy; neighbours copy from it.
TransformMap* Transform::getOutputMap() { return &fOutputMap; }

std::int16_t Transform::delegateToHW(TscanControl*) { return kControlPassedOn; }

std::int16_t Transform::compressionSpecs(TcompressionControl*) { return kControlPassedOn; }

// The maps are refreshed before the call goes on, because the next stage copies from this one's
// fOutputMap.
std::int16_t Transform::calcMap() {
  if (fUpstream != nullptr) {
    fInputMap = *fUpstream->getOutputMap();
    fOutputMap = fInputMap;
  }
  return fDownstream != nullptr ? fDownstream->calcMap() : 0;
}

std::int64_t Transform::memoryUsePerLine() {
  return fUpstream != nullptr ? fUpstream->memoryUsePerLine() : 0;
}

std::int64_t Transform::memoryUseFixed() {
  return fUpstream != nullptr ? fUpstream->memoryUseFixed() : 0;
}

std::int16_t Transform::getPixel(Tpixel& pixel) {
  return fUpstream != nullptr ? fUpstream->getPixel(pixel) : 0;
}

std::int16_t Transform::getAnimTable(Tpalette** palette) {
  return fDownstream != nullptr ? fDownstream->getAnimTable(palette) : 0;
}

std::int16_t Transform::putAnimTable(Tpalette* palette) {
  return fDownstream != nullptr ? fDownstream->putAnimTable(palette) : 0;
}

void Transform::PublishAndOrSubscribe() {}
void Transform::UnPublishAndUnSubscribe() {}

std::uint64_t Transform::reservedDiskSpace() { return gReservedDisk.load(); }
void Transform::resetReservedDiskSpace() { gReservedDisk = 0; }

void Transform::reserveDiskSpace(std::uint64_t bytes) {
  fReservedDisk += bytes;
  gReservedDisk += bytes;
}

std::int16_t Transform::preInit() { return 0; }
std::int16_t Transform::postInit() { return 0; }
std::int16_t Transform::preGetImage(std::int32_t*, Tbuffer*) { return 0; }
std::int16_t Transform::postGetImage(std::int32_t*, Tbuffer*) { return 0; }
std::int16_t Transform::preTerm() { return 0; }
std::int16_t Transform::postTerm() { return 0; }

bool Transform::IsDiskSpace(const char*, const TransformMap&, int) { return true; }

CString Transform::formatMDYString() { return CString(orv::carbon::AsctimeNow().c_str()); }

TransformSW::TransformSW(cCollabMap* board) : Transform(board) {
  fHardware = 0;
  fPending = 0;
  fBypass = 0;
  fLinesDelivered = 0;
}

// Runs after the upstream's pull, so it checks the delivered count. A missing buffer is reported
// only here, and not at all in bypass.
std::int16_t TransformSW::postGetImage(std::int32_t* count, Tbuffer* out) {
  return count == nullptr || *count < 0 || out == nullptr ? 22 : 0;
}

std::int16_t TransformSW::postTerm() { return 0; }

// With fHardware set, getImage ignores fBypass and leaves fLinesDelivered alone.
TransformHW::TransformHW(cCollabMap* board) : Transform(board) {
  fHardware = 1;
  fUpstream = nullptr;
}

TransformHW::~TransformHW() = default;

TscanControl* TransformHW::getControl() { return nullptr; }

// A null start is allowed: the walking methods test the current stage before they read the start's
// kind.
TransformIterator::TransformIterator(Transform* start) : fStart(start), fCurrent(start) {}

TransformIterator::~TransformIterator() = default;

// In a pipe H1, H2, S1, S2, S3 (H hardware, S software) started at S2, head gives S1 and tail
// gives S3.
Transform* TransformIterator::head() {
  fCurrent = fStart;
  while (fCurrent != nullptr && fCurrent->fUpstream != nullptr &&
         fCurrent->fUpstream->fHardware == fStart->fHardware) {
    fCurrent = fCurrent->fUpstream;
  }
  return fCurrent;
}

Transform* TransformIterator::tail() {
  fCurrent = fStart;
  while (fCurrent != nullptr && fCurrent->fDownstream != nullptr &&
         fCurrent->fDownstream->fHardware == fStart->fHardware) {
    fCurrent = fCurrent->fDownstream;
  }
  return fCurrent;
}

Transform* TransformIterator::prev() {
  if (fCurrent == nullptr) return nullptr;
  Transform* up = fCurrent->fUpstream;
  // Stepping off the run leaves no current stage, so further prev and next calls also return none
  // until a head or tail call sets a position again.
  fCurrent = up != nullptr && up->fHardware == fStart->fHardware ? up : nullptr;
  return fCurrent;
}

Transform* TransformIterator::next() {
  if (fCurrent == nullptr) return nullptr;
  Transform* down = fCurrent->fDownstream;
  fCurrent = down != nullptr && down->fHardware == fStart->fHardware ? down : nullptr;
  return fCurrent;
}

Transform* TransformIterator::current() { return fCurrent; }

Transform* TransformIterator::hardwareHead() {
  // After a walk has run off its end there is no current stage, so the search begins at the start
  // stage.
  Transform* stage = fCurrent != nullptr ? fCurrent : fStart;
  while (stage != nullptr && stage->fUpstream != nullptr) stage = stage->fUpstream;
  fCurrent = stage;
  return stage != nullptr && stage->fHardware != 0 ? stage : nullptr;
}

Transform* TransformIterator::softwareHead() {
  // Called for its effect on fCurrent; the result is not needed, since the pipe may begin with a
  // software stage.
  hardwareHead();
  Transform* stage = fCurrent;
  while (stage != nullptr && stage->fHardware != 0) stage = stage->fDownstream;
  if (stage == nullptr) return nullptr;
  // Moving the start changes the kind the iterator compares with, so next and tail now walk the
  // software run. If no software stage is found, the start is left as it was.
  fStart = stage;
  fCurrent = stage;
  return stage;
}
