#pragma once
// The analysis of reflective material: the positive analysis with a grey
// curve for grey images, the brightness and contrast controls (20008,
// 20009, read back from the levels each time), the five-step crude
// exposure (20033), and highlight and shadow defaults from the scanner's
// attributes (20034, 20035) and the document feeder (20338). The three
// media correction curves are shared by every print analysis (the identity;
// kept while one lives). Main thread only.

#include "scanner/tone/TautoColorPositive.h"

#include <cstdint>
#include <memory>

class TautoColorPrint : public TautoColorPositive {
 public:
  explicit TautoColorPrint(cCollabMap* board);
  ~TautoColorPrint() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  void defaultExposure() override;
  void makeMaps() override;
  double defaultGamma() override;

  virtual const Ttonemap* grayTonemap() const;
  virtual const Ttonemap* rMediaCorrection() const;
  virtual const Ttonemap* gMediaCorrection() const;
  virtual const Ttonemap* bMediaCorrection() const;
  // -127 ... 128 (clamped) onto the white level or the output white.
  virtual void brightness(std::int32_t b);
  // -127 ... 128 (clamped) onto the black level or the output black.
  virtual void contrast(std::int32_t k);
  virtual std::int32_t getBrightness();
  virtual std::int32_t getContrast();

  std::uint8_t fFeeder = 0;
  std::int32_t fHighlightDefault = 52428;
  std::int32_t fShadowDefault = 0;
  std::int32_t fCrudeExposure = 3;
  std::unique_ptr<Ttonemap> fGray;

  // The media correction curves of all print analyses, and their users.
  static std::unique_ptr<Ttonemap> fMediaCorrection[3];
  static std::int32_t fMediaUsers;

 private:
  void CrudeExposure(std::int32_t step);
};
