#pragma once
// The sharpening base: the level (20494, 0 off ... 4), the automatic
// flag (20496), the kernel family (20497: 1 normal, 2 print, 3 slide,
// 4 negative) and their per-photo copies; its own fixed-gain kernels on a
// four-neighbour Laplacian over the five-line window (only the centre
// line and its neighbours above and below are used). Declines every
// hardware control. Bypassed for images of 4 pixels or less either way,
// for formats other than 16-bit samples and for 1-bit images.

#include "scanner/enhance/SharpControls.h"
#include "scanner/pipeline/Tbuf.h"

#include <cstdint>

class Tsharp : public Tbuf5, public SharpControls {
 public:
  explicit Tsharp(cCollabMap* board);
  ~Tsharp() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t delegateToHW(TscanControl* control) override;
  std::int16_t postInit() override;
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* l1, const std::uint16_t* l2,
                           const std::uint16_t* l3, const std::uint16_t* l4,
                           const std::uint16_t* l5) override;

  // One kernel: the output line from the lines above, at and below the
  // centre; the result becomes the error word.
  using Kernel = std::int16_t (Tsharp::*)(std::uint16_t* out, const std::uint16_t* above,
                                          const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t normalGray(std::uint16_t* out, const std::uint16_t* above,
                                  const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t negativeGray(std::uint16_t* out, const std::uint16_t* above,
                                    const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t printGray(std::uint16_t* out, const std::uint16_t* above,
                                 const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t slideGray(std::uint16_t* out, const std::uint16_t* above,
                                 const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t normalColor(std::uint16_t* out, const std::uint16_t* above,
                                   const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t negativeColor(std::uint16_t* out, const std::uint16_t* above,
                                     const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t printColor(std::uint16_t* out, const std::uint16_t* above,
                                  const std::uint16_t* centre, const std::uint16_t* below);
  virtual std::int16_t slideColor(std::uint16_t* out, const std::uint16_t* above,
                                  const std::uint16_t* centre, const std::uint16_t* below);
  void DeletePageInfo() { fRegions.Forget(); }

  // The operations of the fixed kernels.
  enum class Op { kKeep, kK8, kK4, kK2, kK1, kM8, kM4 };
  static std::uint16_t Apply(Op op, std::int32_t v, std::int32_t s);
  // The fixed kernel's operation for a sample of value v.
  static Op FixedOp(std::int32_t media, bool colour, std::int32_t level, std::int32_t v);

 protected:
  // Set by a derived postInit before it calls this one: lines pass through.
  bool fBypass = false;
  bool fPublishedLevel = false;

 private:
  std::int16_t Fixed(std::uint16_t* out, const std::uint16_t* above, const std::uint16_t* centre,
                     const std::uint16_t* below, std::int32_t media, int samples);
};
