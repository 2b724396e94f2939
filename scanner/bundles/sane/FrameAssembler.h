// The page a scan promised, assembled from the frame SANE delivers: the
// page's first line and first byte are a given line and byte of the frame
// (the frame may begin before the page, or after it), each line cut or
// padded with white to the promised bytes per line, a frame shorter than
// the promise padded with white lines, lines beyond it dropped (never
// read). Samples are copied, never resampled. Pixels keep their place
// whatever the device does: pixels it loses at the end of its lines,
// parameters that changed since the promise, or reads of any size, down to
// one byte.
//
// The frame ends either where it said (its lines reached, or any end of a
// frame of unknown length, a hand scanner's): the promised lines left are
// white; or before (the end of a frame of known length short of its
// lines): the page ends there, a line begun padded with white.
//
// Not thread-safe: one reader.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace orv_sane {

struct PageLayout {
  std::uint32_t bytesPerLine = 0;
  std::uint32_t lines = 0;
};

struct FrameLayout {
  std::uint32_t bytesPerLine = 0;  // bytes SANE sends per line
  std::uint32_t pixelBytes = 0;    // of which the pixels it delivers
  std::int64_t lines = 0;          // -1: not known before the end
  // Where the page begins in the frame: the frame line of the page's first
  // line and the byte of a frame line where a page line begins (negative:
  // the page begins that many white lines or bytes before the frame).
  std::int64_t lineOffset = 0;
  std::int64_t byteOffset = 0;
};

class FrameAssembler {
 public:
  // Reads up to `max` bytes of the frame into `buffer`: SANE_STATUS_GOOD
  // with `got` bytes (may be 0), SANE_STATUS_EOF at the frame's end, any
  // other status a failure.
  using Source =
      std::function<SANE_Status(std::uint8_t* buffer, std::uint32_t max, std::uint32_t& got)>;
  // Called on each line of the page once it is complete, before it is
  // handed out (the line's bytes may be changed).
  using LineHook = std::function<void(std::uint8_t* line, std::uint32_t bytes)>;

  enum class End {
    kNone,    // `want` bytes delivered
    kPage,    // the promised page is complete
    kEarly,   // the frame ended before its lines
    kFailed,  // the source failed with `status`
  };
  struct Result {
    std::uint32_t delivered = 0;
    End end = End::kNone;
    SANE_Status status = SANE_STATUS_GOOD;
  };

  FrameAssembler(PageLayout page, FrameLayout frame, LineHook hook);

  // The next bytes of the page: `want` of them unless the result ends.
  // Once ended, every later call ends alike with nothing.
  Result Read(std::uint8_t* out, std::uint32_t want, const Source& source);

  std::uint64_t PageBytes() const { return std::uint64_t{fPage.bytesPerLine} * fPage.lines; }
  std::uint64_t Delivered() const { return fDelivered; }

 private:
  bool Backed() const;
  void WhiteLine();
  void FinishLine(const std::uint8_t* frameLine, std::uint32_t frameBytes);
  // The end of the frame reached with `partial` bytes of a line in hand.
  bool FrameEnds(std::uint32_t partial);

  PageLayout fPage;
  FrameLayout fFrame;
  LineHook fHook;
  bool fDirect;  // frame lines are page lines byte for byte

  std::uint32_t fLine = 0;         // page lines made
  std::int64_t fFrameLines = 0;    // frame lines read whole
  std::int64_t fDropLines = 0;     // frame lines before the page, still to read
  std::int64_t fLeadingWhite = 0;  // white page lines before the frame, still to make
  std::uint64_t fDelivered = 0;
  bool fFrameEnded = false;
  End fEnded = End::kNone;
  SANE_Status fStatus = SANE_STATUS_GOOD;

  std::vector<std::uint8_t> fFrameLine;  // one frame line being read
  std::uint32_t fFrameFill = 0;
  std::vector<std::uint8_t> fPending;  // one page line being handed out
  std::uint32_t fPendingPosition = 0;
  std::uint32_t fPendingLength = 0;
};

}  // namespace orv_sane
