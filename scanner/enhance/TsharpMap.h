#pragma once
// Sharpening by table: every sample moves away from the mean of its four
// neighbours by a correction read from a table built per pass from the
// scanner's strength for the level (20499 + level): gain
// (|strength| / 100)^1.5, half and softening for a negative strength,
// scaled by the square root of a preview's scale; the correction never
// exceeds 16384. Bypassed with no gain, above 2399 dpi of output in a
// final and, in a final, when the scanner sharpens (20498 = 0).

#include "scanner/enhance/Tsharp.h"

#include <cstdint>
#include <memory>

class TsharpMap : public Tsharp {
 public:
  explicit TsharpMap(cCollabMap* board);
  ~TsharpMap() override;

  std::int16_t postInit() override;
  std::int16_t postTerm() override;
  std::int16_t normalGray(std::uint16_t* out, const std::uint16_t* above,
                          const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t negativeGray(std::uint16_t* out, const std::uint16_t* above,
                            const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t printGray(std::uint16_t* out, const std::uint16_t* above,
                         const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t slideGray(std::uint16_t* out, const std::uint16_t* above,
                         const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t normalColor(std::uint16_t* out, const std::uint16_t* above,
                           const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t negativeColor(std::uint16_t* out, const std::uint16_t* above,
                             const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t printColor(std::uint16_t* out, const std::uint16_t* above,
                          const std::uint16_t* centre, const std::uint16_t* below) override;
  std::int16_t slideColor(std::uint16_t* out, const std::uint16_t* above,
                          const std::uint16_t* centre, const std::uint16_t* below) override;
  // The level becomes 2 (posted); the previous level stays.
  void calcAutoSharpen() override;

  static constexpr std::int32_t kMaxCorrection = 16384;

  double fGain = 0;
  std::unique_ptr<std::uint16_t[]> fCurve;      // 65536 entries
  std::unique_ptr<std::int32_t[]> fCorrection;  // 131072 entries, index 65536 + Laplacian

 private:
  // Whether the table's magnitudes are formed arithmetically (checked
  // against every entry), with the multiplier's parts and the distance
  // from which the table stays at the cap.
  void PrepareArithmetic(double magnitude, std::int32_t sign);
  bool fArithmetic = false;
  bool fNegativeGain = false;
  std::int32_t fLimit = 65535;
  std::uint16_t fMulHi = 0;
  std::uint16_t fMulMid = 0;
  std::uint16_t fMulLo = 0;

  std::int16_t Table(std::uint16_t* out, const std::uint16_t* above, const std::uint16_t* centre,
                     const std::uint16_t* below);
};
