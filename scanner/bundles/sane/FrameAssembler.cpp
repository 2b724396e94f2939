#include "scanner/bundles/sane/FrameAssembler.h"

#include <algorithm>
#include <cstring>

namespace orv_sane {

namespace {

constexpr std::uint8_t kWhite = 0xFF;  // all ones: white at 8 and 16 bits, grey and RGB

}  // namespace

FrameAssembler::FrameAssembler(PageLayout page, FrameLayout frame, LineHook hook)
    : fPage(page),
      fFrame(frame),
      fHook(std::move(hook)),
      fDirect(frame.bytesPerLine == page.bytesPerLine && frame.pixelBytes >= page.bytesPerLine),
      fFrameLine(frame.bytesPerLine),
      fPending(page.bytesPerLine) {
  if (fFrame.bytesPerLine == 0) fFrameEnded = true;  // a frame of no bytes has no lines
}

bool FrameAssembler::Backed() const {
  return !fFrameEnded && (fFrame.lines < 0 || fLine < fFrame.lines);
}

void FrameAssembler::WhiteLine() {
  std::memset(fPending.data(), kWhite, fPending.size());
  if (fHook) fHook(fPending.data(), fPage.bytesPerLine);
  fPendingPosition = 0;
  fPendingLength = fPage.bytesPerLine;
  ++fLine;
}

void FrameAssembler::FinishLine(const std::uint8_t* frameLine, std::uint32_t frameBytes) {
  const std::uint32_t keep = std::min({frameBytes, fFrame.pixelBytes, fPage.bytesPerLine});
  std::memcpy(fPending.data(), frameLine, keep);
  std::memset(fPending.data() + keep, kWhite, fPage.bytesPerLine - keep);
  if (fHook) fHook(fPending.data(), fPage.bytesPerLine);
  fPendingPosition = 0;
  fPendingLength = fPage.bytesPerLine;
  ++fLine;
}

bool FrameAssembler::FrameEnds(std::uint32_t partial) {
  fFrameEnded = true;
  const bool early = fFrame.lines >= 0 && fLine < fFrame.lines;
  // A line begun is kept, padded; a page that ends early ends after it.
  if (partial > 0) FinishLine(fFrameLine.data(), partial);
  if (early) fEnded = End::kEarly;
  return early;
}

FrameAssembler::Result FrameAssembler::Read(std::uint8_t* out, std::uint32_t want,
                                            const Source& source) {
  Result result;
  while (result.delivered < want) {
    if (fPendingPosition < fPendingLength) {
      const std::uint32_t n = std::min(want - result.delivered, fPendingLength - fPendingPosition);
      std::memcpy(out + result.delivered, fPending.data() + fPendingPosition, n);
      fPendingPosition += n;
      result.delivered += n;
      continue;
    }
    if (fEnded != End::kNone) break;
    if (fLine >= fPage.lines) {
      fEnded = End::kPage;
      break;
    }
    if (!Backed()) {
      WhiteLine();
      continue;
    }
    const std::uint32_t room = want - result.delivered;
    if (fDirect && fFrameFill == 0 && room >= fPage.bytesPerLine) {
      // Whole lines straight into the caller's buffer.
      std::uint64_t lines = std::min<std::uint64_t>(room / fPage.bytesPerLine, fPage.lines - fLine);
      if (fFrame.lines >= 0) lines = std::min<std::uint64_t>(lines, fFrame.lines - fLine);
      const std::uint32_t total = static_cast<std::uint32_t>(lines * fPage.bytesPerLine);
      std::uint8_t* target = out + result.delivered;
      std::uint32_t filled = 0;
      SANE_Status status = SANE_STATUS_GOOD;
      while (filled < total) {
        std::uint32_t got = 0;
        status = source(target + filled, total - filled, got);
        if (status != SANE_STATUS_GOOD) break;
        filled += std::min(got, total - filled);
      }
      const std::uint32_t complete = filled / fPage.bytesPerLine;
      for (std::uint32_t i = 0; i < complete; ++i)
        if (fHook) fHook(target + std::size_t{i} * fPage.bytesPerLine, fPage.bytesPerLine);
      fLine += complete;
      result.delivered += complete * fPage.bytesPerLine;
      if (status == SANE_STATUS_GOOD) continue;
      const std::uint32_t partial = filled % fPage.bytesPerLine;
      if (status != SANE_STATUS_EOF) {
        fEnded = End::kFailed;
        fStatus = status;
        break;
      }
      std::memcpy(fFrameLine.data(), target + std::size_t{complete} * fPage.bytesPerLine, partial);
      FrameEnds(partial);
      continue;
    }
    // One frame line through the line buffer.
    SANE_Status status = SANE_STATUS_GOOD;
    while (fFrameFill < fFrame.bytesPerLine) {
      std::uint32_t got = 0;
      status = source(fFrameLine.data() + fFrameFill, fFrame.bytesPerLine - fFrameFill, got);
      if (status != SANE_STATUS_GOOD) break;
      fFrameFill += std::min(got, fFrame.bytesPerLine - fFrameFill);
    }
    const std::uint32_t fill = fFrameFill;
    fFrameFill = 0;
    if (status == SANE_STATUS_GOOD) {
      FinishLine(fFrameLine.data(), fill);
    } else if (status == SANE_STATUS_EOF) {
      FrameEnds(fill);
    } else {
      fEnded = End::kFailed;
      fStatus = status;
    }
  }
  fDelivered += result.delivered;
  if (result.delivered < want) {
    result.end = fEnded;
    result.status = fStatus;
  }
  return result;
}

}  // namespace orv_sane
