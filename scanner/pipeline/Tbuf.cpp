/*
 * Serves output lines on demand by pulling input one line at a time into a small window and
 * handing that window to processLine, whose answer says how far to move next. Window and counters
 * persist between getImage calls, so a page may be fetched in pieces; postInit starts a pass and
 * postTerm frees the lines. Tbuf3 allocates in postInit and moves just before the next output
 * line; Tbuf5 allocates on the first getImage and moves right after each line.
 */
#include "scanner/pipeline/Tbuf.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

void CopyLine(const Tbuffer& from, Tbuffer& to, std::int32_t bytes) {
  if (from.data() != nullptr && to.data() != nullptr)
    std::memcpy(to.data(), from.data(), std::size_t(bytes));
}

const std::uint16_t* Samples(const Tbuffer& line) {
  return reinterpret_cast<const std::uint16_t*>(line.data());
}

// Pulls one input line into `line`; false at the end of the input (or on
// a failure, whose code `result` holds).
bool Pull(Transform* upstream, Tbuffer& line, std::int16_t& result) {
  // A missing upstream counts as the end of the input and leaves `result` as it was.
  if (upstream == nullptr) return false;
  std::int32_t one = 1;
  result = upstream->getImage(&one, &line);
  return result == 0 && one > 0;
}

}  // namespace

Tbuf3::Tbuf3(cCollabMap* board) : TransformSW(board) {}
Tbuf3::~Tbuf3() = default;

std::int16_t Tbuf3::postInit() {
  fProduced = 0;
  fAdvance = 0;
  fEnded = false;
  // The flag must be settled before this call: if it is cleared later, no lines exist and getImage
  // answers 0 lines.
  if (fPassThrough) return 0;
  fAbove = std::make_unique<Tbuffer>(&fInputMap);
  fCurrent = std::make_unique<Tbuffer>(&fInputMap);
  fBelow = std::make_unique<Tbuffer>(&fInputMap);
  if (!fAbove->resize(1) || !fCurrent->resize(1) || !fBelow->resize(1)) {
    return kivra_error::kOutOfMemory;
  }
  return 0;
}

std::int16_t Tbuf3::postTerm() {
  fAbove.reset();
  fCurrent.reset();
  fBelow.reset();
  return 0;
}

std::int16_t Tbuf3::getImage(std::int32_t* count, Tbuffer* out) {
  if (fPassThrough) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fEnded || fAbove == nullptr) {
    *count = 0;
    return 0;
  }
  const std::int32_t bytes = fInputMap.fBytesPerRow;
  const std::int32_t wanted = std::min(*count, fOutputMap.fHeight - fProduced);
  std::int32_t delivered = 0;
  std::int16_t result = 0;
  // Moves the window `steps` lines down; false on an upstream error.
  auto move = [&](std::int32_t steps) {
    for (std::int32_t step = 0; step < steps; ++step) {
      // The old line above becomes the storage of the new line below.
      std::swap(fAbove, fCurrent);
      std::swap(fCurrent, fBelow);
      if (!fEnded && Pull(fUpstream, *fBelow, result)) {
        ++fPulled;
        continue;
      }
      if (result != 0) return false;
      fEnded = true;
      CopyLine(*fCurrent, *fBelow, bytes);
    }
    return true;
  };
  for (std::int32_t i = 0; i < wanted; ++i) {
    if (fProduced == 0) {
      fPulled = 0;
      if (!Pull(fUpstream, *fAbove, result)) {
        if (result != 0) return result;
        fEnded = true;
        break;
      }
      ++fPulled;
      // The first line stands in for the one above it, so the window starts as 1, 1, 2, or as 1,
      // 1, 1 for a one-line input.
      CopyLine(*fAbove, *fCurrent, bytes);
      if (Pull(fUpstream, *fBelow, result)) {
        ++fPulled;
      } else {
        if (result != 0) return result;
        fEnded = true;
        CopyLine(*fCurrent, *fBelow, bytes);
      }
      if (!move(fLead)) return result;
    } else if (!move(fAdvance)) {
      return result;
    }
    // The answer is kept until another line is wanted, possibly in a later call. An answer of 0
    // reuses the same window and 2 skips an input line.
    fAdvance =
        processLine(out->buf16(0, i), Samples(*fAbove), Samples(*fCurrent), Samples(*fBelow));
    ++fProduced;
    delivered = i + 1;
    // Once the input has ended, the current line is already its last, so a further move would pass
    // it; an answer of 0 may still go on.
    if (fAdvance > 0 && fEnded) break;
  }
  // After the last output line the input is read to its end (and dropped),
  // so that the source sees the end of its page, however few of the last
  // lines the window needed.
  if (fProduced >= fOutputMap.fHeight && !fEnded) {
    while (fPulled < fInputMap.fHeight && Pull(fUpstream, *fAbove, result)) ++fPulled;
    if (result != 0) return result;
    // Later calls now answer 0 lines, which they must, as draining may have overwritten the line
    // above.
    fEnded = true;
  }
  *count = delivered;
  fLinesDelivered += delivered;
  return 0;
}

Tbuf5::Tbuf5(cCollabMap* board) : TransformSW(board) {}
Tbuf5::~Tbuf5() = default;

std::int16_t Tbuf5::postInit() {
  fProduced = 0;
  fPulled = 0;
  fAdvance = 0;
  fRepeats = 0;
  fError = 0;
  fSized = false;
  fInputLines = fInputMap.fHeight;
  fLimit = fOutputMap.fHeight;
  return 0;
}

std::int16_t Tbuf5::postTerm() {
  for (auto& line : fLines) line.reset();
  fSized = false;
  return 0;
}

std::int16_t Tbuf5::getImage(std::int32_t* count, Tbuffer* out) {
  if (fPassThrough) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (!fSized) {
    for (auto& line : fLines) {
      line = std::make_unique<Tbuffer>(&fInputMap);
      if (!line->resize(1)) return kivra_error::kOutOfMemory;
    }
    fSized = true;
  }
  const std::int32_t bytes = fInputMap.fBytesPerRow;
  std::int32_t wanted = *count;
  // Moving one line at a time, the second repeat centres the window on the last input line and the
  // third puts a copy there, which is where delivery stops.
  if (fRepeats > 2 && !fAllowAfterEnd) wanted = 0;
  std::int16_t result = 0;
  std::int32_t delivered = 0;
  for (std::int32_t i = 0; i < wanted; ++i) {
    if (fProduced >= fLimit) break;
    if (fProduced == 0) {
      for (int k = 2; k <= 4; ++k) {
        if (Pull(fUpstream, *fLines[k], result)) {
          ++fPulled;
        } else if (result != 0) {
          return result;
        } else {
          // A short input fills the lower places with its last line: two lines give the window 1,
          // 1, 1, 2, 2.
          CopyLine(*fLines[k - 1], *fLines[k], bytes);
        }
      }
      CopyLine(*fLines[2], *fLines[0], bytes);
      CopyLine(*fLines[2], *fLines[1], bytes);
    }
    fAdvance = processLine(out->buf16(0, i), Samples(*fLines[0]), Samples(*fLines[1]),
                           Samples(*fLines[2]), Samples(*fLines[3]), Samples(*fLines[4]));
    // Tested before the line is counted, so a failed line never enters fProduced.
    if (fError != 0) return fError;
    ++fProduced;
    delivered = i + 1;
    for (std::int16_t step = 0; step < fAdvance; ++step) {
      // Only the pointers shift; the topmost line's storage comes round to the bottom for the next
      // pull.
      std::rotate(std::begin(fLines), std::begin(fLines) + 1, std::end(fLines));
      if (fPulled < fInputLines && Pull(fUpstream, *fLines[4], result)) {
        ++fPulled;
        continue;
      }
      if (result != 0) return result;
      // The input ended, perhaps before its height: the lines pulled are
      // all there are, and the last one repeats.
      if (fPulled < fInputLines) {
        fInputLines = fPulled;
        // With a height of 100 and an input ending after 60 lines, an output limit of 100 drops to
        // 60.
        fLimit = std::min(fLimit, fPulled);
      }
      CopyLine(*fLines[3], *fLines[4], bytes);
      ++fRepeats;
      // Reaching the end cancels the remaining steps, so one output line adds at most one repeat,
      // even when processLine asked for a larger move.
      break;
    }
  }
  *count = delivered;
  fLinesDelivered += delivered;
  return 0;
}
