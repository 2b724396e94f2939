/*
 * Turns the byte stream of a SANE frame into a page of exactly the promised line size. Read is a
 * loop that first hands out what is left of the pending line, then makes the next line: white,
 * copied straight into the caller's buffer, or cut from a buffered frame line by FinishLine. Each
 * finished line passes through the hook once. When the source reports the end, FrameEnds decides
 * whether the page stops or goes on in white; the ending is remembered for later calls.
 */
#include "scanner/bundles/sane/FrameAssembler.h"

#include <algorithm>
#include <cstring>

namespace orv_sane {

namespace {

constexpr std::uint8_t kWhite = 0xFF;  // all ones: white at 8 and 16 bits, grey and RGB

}  // namespace

// A positive line offset becomes frame lines to drop and a negative one white lines to put first,
// so at most one of the two counts is non-zero. The direct path needs equal line sizes, no offset
// and pixels filling the whole page line, since it copies without padding.
FrameAssembler::FrameAssembler(PageLayout page, FrameLayout frame, LineHook hook)
    : fPage(page),
      fFrame(frame),
      fHook(std::move(hook)),
      fDirect(frame.bytesPerLine == page.bytesPerLine && frame.pixelBytes >= page.bytesPerLine &&
              frame.lineOffset == 0 && frame.byteOffset == 0),
      fDropLines(std::max<std::int64_t>(frame.lineOffset, 0)),
      fLeadingWhite(std::max<std::int64_t>(-frame.lineOffset, 0)),
      fFrameLine(frame.bytesPerLine),
      fPending(page.bytesPerLine) {
  // This also keeps the direct path from dividing by a line size of zero.
  if (fFrame.bytesPerLine == 0) fFrameEnded = true;  // a frame of no bytes has no lines
}

// Whether the frame can still supply a line. With an unknown length (-1), only the source's end
// says no.
bool FrameAssembler::Backed() const {
  return !fFrameEnded && (fFrame.lines < 0 || fFrameLines < fFrame.lines);
}

void FrameAssembler::WhiteLine() {
  std::memset(fPending.data(), kWhite, fPending.size());
  // White lines go through the hook too, so they get the same mapping as scanned ones.
  if (fHook) fHook(fPending.data(), fPage.bytesPerLine);
  fPendingPosition = 0;
  fPendingLength = fPage.bytesPerLine;
  ++fLine;
}

void FrameAssembler::FinishLine(const std::uint8_t* frameLine, std::uint32_t frameBytes) {
  // Page byte b is frame byte b + offset, where the frame has a pixel there.
  const std::int64_t offset = fFrame.byteOffset;
  // Bytes after the pixels are the device's line padding and must not reach the page.
  const std::int64_t pixels = std::min(frameBytes, fFrame.pixelBytes);
  const std::int64_t page = fPage.bytesPerLine;
  // With 2400 pixel bytes and a page line of 2400, an offset of 18 gives first 0 and end 2382,
  // leaving 18 white bytes at the right. An offset of -18 gives first 18 and end 2400, with the
  // white at the left.
  const std::int64_t first = std::clamp<std::int64_t>(-offset, 0, page);
  const std::int64_t end = std::clamp<std::int64_t>(pixels - offset, first, page);
  std::memset(fPending.data(), kWhite, fPage.bytesPerLine);
  if (end > first) std::memcpy(fPending.data() + first, frameLine + first + offset, end - first);
  if (fHook) fHook(fPending.data(), fPage.bytesPerLine);
  fPendingPosition = 0;
  fPendingLength = fPage.bytesPerLine;
  ++fLine;
}

bool FrameAssembler::FrameEnds(std::uint32_t partial) {
  fFrameEnded = true;
  const bool early = fFrame.lines >= 0 && fFrameLines < fFrame.lines;
  // A line of the page begun is kept, padded; a page that ends early ends
  // after it.
  if (partial > 0 && fDropLines == 0) FinishLine(fFrameLine.data(), partial);
  // The padded line is still handed out, because Read empties the pending line before it looks at
  // fEnded.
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
    if (fLeadingWhite > 0 || !Backed()) {
      if (fLeadingWhite > 0) --fLeadingWhite;
      WhiteLine();
      continue;
    }
    const std::uint32_t room = want - result.delivered;
    if (fDirect && fFrameFill == 0 && room >= fPage.bytesPerLine) {
      // Whole lines straight into the caller's buffer.
      std::uint64_t lines = std::min<std::uint64_t>(room / fPage.bytesPerLine, fPage.lines - fLine);
      // On the direct path page and frame lines advance together, so fLine also counts the frame
      // lines read.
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
      fFrameLines += complete;
      result.delivered += complete * fPage.bytesPerLine;
      if (status == SANE_STATUS_GOOD) continue;
      const std::uint32_t partial = filled % fPage.bytesPerLine;
      if (status != SANE_STATUS_EOF) {
        fEnded = End::kFailed;
        fStatus = status;
        break;
      }
      // The started line is moved out of the caller's buffer, as FinishLine writes it to the
      // pending line; its bytes were not counted as delivered.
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
      ++fFrameLines;
      if (fDropLines > 0) {
        --fDropLines;  // a line above the page
      } else {
        FinishLine(fFrameLine.data(), fill);
      }
    } else if (status == SANE_STATUS_EOF) {
      FrameEnds(fill);
    } else {
      fEnded = End::kFailed;
      fStatus = status;
    }
  }
  fDelivered += result.delivered;
  // The ending is reported only by a call that falls short. A page of 100 bytes read with `want`
  // 100 gives kNone, and the next call gives kPage with 0 bytes.
  if (result.delivered < want) {
    result.end = fEnded;
    result.status = fStatus;
  }
  return result;
}

}  // namespace orv_sane
