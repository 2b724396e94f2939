#pragma once
// The base of the software stages that map 16-bit samples through tone
// curves: up to four 65536-entry curves (red, green, blue, master), applied
// to each pulled band in channel mode 1 (master alone), 3 (per channel) or
// 4 (per channel, then master); single pixels and palettes are mapped
// through the same curves. Before a scan the curves can be handed to the
// scanner's tone tables (a TlutControl), after which the stage leaves the
// lines alone.
//
// The curves are owned by the stage (subclasses create them) and deleted
// with it. Board values read: 20206 deep pixels in effect, 20322 hardware
// convolution, 20323 per-channel tone maps, 20351 the scanner's largest
// pixel depth.

#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/Ttonemap.h"

class Tlut : public TransformSW {
 public:
  explicit Tlut(cCollabMap* board);
  ~Tlut() override;

  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t compressionSpecs(TcompressionControl* control) override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t getAnimTable(Tpalette** palette) override;
  std::int16_t putAnimTable(Tpalette* palette) override;
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  // The band through the curves; 22 for an unknown channel mode.
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  void doLut1(Tbuffer* buffer, std::int32_t lines);
  void doLut3(Tbuffer* buffer, std::int32_t lines);
  void doLut4(Tbuffer* buffer, std::int32_t lines);

  Ttonemap* fRed = nullptr;
  Ttonemap* fGreen = nullptr;
  Ttonemap* fBlue = nullptr;
  Ttonemap* fMaster = nullptr;
  std::int16_t fChannelMode = 1;

 private:
  // The samples of `lines` lines of the band, or none.
  std::uint16_t* Samples(Tbuffer* buffer, std::int32_t lines, std::int64_t* count) const;
};
