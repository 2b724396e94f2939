#pragma once
// The local noise level of a stream of 16-bit lines: the spread of three
// second differences (gray) or of the three channels' second differences
// (colour) around every pixel, the smaller spread over the directions, as
// a root-mean-square value (0 ... 32767) averaged over a small window of
// columns and lines centred on the line the owner is about to output.
// Integer arithmetic only; no allocation after `init`.

#include <cstdint>
#include <memory>

class NoiseEst {
 public:
  static constexpr std::int32_t kSqrtEntries = 196608;

  NoiseEst() = default;
  ~NoiseEst() { term(); }
  NoiseEst(const NoiseEst&) = delete;
  NoiseEst& operator=(const NoiseEst&) = delete;

  // Fills the shared square-root table once per process.
  static void SqrtTableInitialize();
  static const std::uint16_t* SqrtTable();

  // (Re)configures for one image: 0, or 2 without memory (the estimator
  // then stays zeroed). `delay` is how far the owner's output line trails
  // the newest line it feeds; lag >= 1, delay >= lag.
  std::int16_t init(int width, int height, int channels, int hWindow, int vWindow, int delay,
                    int lag);
  // Feeds the next line (width x channels samples); nothing when not
  // initialised.
  void PutImageLine(const std::uint16_t* line);
  // The noise line of the line `delay` above the newest fed one (owned,
  // valid until the next call); null when not initialised.
  const std::uint16_t* GetNoise();
  void term();

  bool initialised() const { return fNoise != nullptr; }
  std::int32_t verticalWindow() const { return fVWindow; }
  std::int32_t ringLength() const { return fRingLength; }

  // The noise value of one pixel from its three rows, each positioned at
  // the pixel (samples `channels` apart, the lag `lag` pixels).
  static std::uint16_t graydist(const std::uint16_t* top, const std::uint16_t* middle,
                                const std::uint16_t* bottom, int channels, int lag);
  static std::uint16_t ccadist(const std::uint16_t* top, const std::uint16_t* middle,
                               const std::uint16_t* bottom, int channels, int lag);

 private:
  void ScrollNoiseLines();
  void ScrollImgLines(const std::uint16_t* line);

  std::int32_t fLineCounter = 0;
  std::uint32_t fChannels = 0;
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  std::int32_t fHWindow = 0;
  std::int32_t fVWindow = 0;
  std::int32_t fRingLength = 0;
  std::int32_t fLag = 0;
  std::unique_ptr<std::uint16_t[]> fNoise;
  std::unique_ptr<std::unique_ptr<std::uint16_t[]>[]> fHistory;  // oldest first
  std::unique_ptr<std::unique_ptr<std::uint16_t[]>[]> fRing;     // oldest first
  std::unique_ptr<std::int32_t[]> fColumnSums;
};
