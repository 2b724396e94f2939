#pragma once
// Straightens a final scan by the small skew angle the analysis found
// (16-bit colour and gray): the output is the largest upright rectangle
// inside the turned image, each pixel sampled bilinearly from a window of
// input lines that rolls down the image by whole steps. The angle is kept
// per photo.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/stages/PhotoRecords.h"

#include <cstdint>
#include <memory>

class TsmallAngleRotate : public TransformSW {
 public:
  explicit TsmallAngleRotate(cCollabMap* board);
  ~TsmallAngleRotate() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t preInit() override;
  // 22 for maps of 2 pixels or less (or no upright rectangle inside the
  // turned image), 2 when the window cannot be had.
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  double angle() const { return fAngle; }
  bool passingThrough() const { return fPassThrough; }
  std::int32_t windowRows() const { return fWindowRows; }
  std::int32_t rollStep() const { return fRollStep; }

 private:
  struct Record {
    double angle = 0;
    std::uint8_t mirrorMark = 0;
  };

  bool Accepting();
  void AfterPut();
  // Moves the window down by a roll step: upstream's result when every
  // line came, -1 otherwise.
  std::int16_t RollBuffer();
  // One output pixel at input position (x, y): white outside the image.
  void Sample(double x, double y, std::uint16_t* out);

  double fAngle = 0;
  std::uint8_t fMirrorMark = 0;
  std::uint8_t fPrepared = 0;
  bool fPassThrough = false;
  bool fColour = false;
  bool fStarted = false;
  std::int32_t fProduced = 0;
  double fCos = 1, fSin = 0;
  double fOutCentreX = 0, fOutCentreY = 0, fInCentreX = 0, fInCentreY = 0;
  std::unique_ptr<Tbuffer> fWindow;
  std::int32_t fWindowTop = 0;
  std::int32_t fWindowRows = 0;
  std::unique_ptr<Tbuffer> fStep;
  std::int32_t fRollStep = 0;
  PhotoRecords<Record> fRecords;
};
