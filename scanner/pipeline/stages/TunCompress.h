#pragma once
// The decompression stage: during the hardware negotiation it decides
// whether the scanner may send compressed 8-bit data carrying a tone
// curve and hands the hardware that curve; afterwards it turns such data
// back into linear 16-bit samples through the curve's inverse.

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/stages/Tconv16.h"

#include <memory>

class TunCompress : public Tconv16 {
 public:
  explicit TunCompress(cCollabMap* board);
  ~TunCompress() override;

  // 2 without a compression control or curve.
  std::int16_t preInit() override;
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t calcMap() override;
  std::int16_t postTerm() override;

  TcompressionControl* compression() const { return fControl.get(); }
  bool compressionPending() const { return fNegotiate; }

  // Straightens the steep end of a 65536-entry curve: its slope from the
  // end it starts at is kept at most 4.
  static void StraightenCurve(Ttonemap& curve);
  // The 8-bit top code is the scanner's white. Each code decodes at the
  // start of its run of curve values (code x 256); through the inverse of
  // a curve steeper at the top than the identity, the top code's run
  // (65280 and up) would decode short of the plain transfer's white (253
  // under a 2.2 curve). A rising inverse keeps that run at least where the
  // plain transfer puts it.
  static void KeepTheTopCodeWhite(Ttonemap& inverse);

 private:
  std::unique_ptr<TcompressionControl> fControl;
};
