#pragma once
// The base of the reduced-resolution taps of the adaptive-lighting stages:
// fixed-point resampling to a reduced map along the lines and back across
// them. The deriving stages set the reduced map, build the tables for a
// scaling run and release them after it.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/stages/ScaleSteps.h"

#include <cstdint>
#include <memory>

class TxyScaleListener : public TransformSW {
 public:
  explicit TxyScaleListener(cCollabMap* board);
  ~TxyScaleListener() override;

  // The X tables (input width to reduced width) and the Y tables (reduced
  // height to output height); 2 when a table cannot be had.
  virtual std::int16_t buildTables();
  virtual void scaleXGray(const std::uint16_t* in, std::uint16_t* out, std::int32_t lines);
  virtual void scaleXColor(const std::uint16_t* in, std::uint16_t* out, std::int32_t lines);
  // One output line between `line` and `next` (none: a copy); answers the
  // input lines to move on. `spare` is not used.
  virtual std::int16_t scaleYGray(std::uint16_t* out, std::uint16_t* spare,
                                  const std::uint16_t* line, const std::uint16_t* next);
  virtual std::int16_t scaleYColor(std::uint16_t* out, std::uint16_t* spare,
                                   const std::uint16_t* line, const std::uint16_t* next);
  virtual std::int16_t processLine(std::uint16_t* out, std::uint16_t* spare,
                                   const std::uint16_t* line, const std::uint16_t* next);
  void releaseTables();

  const ScaleSteps& xSteps() const { return fX; }
  const ScaleSteps& ySteps() const { return fY; }

  TransformMap fReducedMap;
  std::unique_ptr<Tbuffer> fInputLines;
  std::unique_ptr<Tbuffer> fReducedLines;
  std::unique_ptr<Tbuffer> fOutputLines;
  std::unique_ptr<Tbuffer> fReducedSpare[3];
  std::int32_t fLineCounter = 0;
  bool fFlag = false;

 private:
  void ScaleX(const std::uint16_t* in, std::uint16_t* out, std::int32_t lines,
              std::int32_t samples);
  std::int16_t ScaleY(std::uint16_t* out, const std::uint16_t* line, const std::uint16_t* next,
                      std::int32_t samples);

  ScaleSteps fX;
  ScaleSteps fY;
};
