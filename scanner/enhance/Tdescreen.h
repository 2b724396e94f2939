#pragma once
// Descreening in software: a 3 x 3 binomial blur of 16-bit gray and colour
// lines, on when the geometry stage puts 20447 (the scanner could not
// descreen). A get of 20447 is not this stage's to answer. First and last
// pixel of each line are copied; lines of other sample counts too.

#include "scanner/pipeline/Tbuf.h"

#include <cstdint>

class Tdescreen : public Tbuf5 {
 public:
  explicit Tdescreen(cCollabMap* board);
  ~Tdescreen() override;

  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  std::int16_t postInit() override;
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* l1, const std::uint16_t* l2,
                           const std::uint16_t* l3, const std::uint16_t* l4,
                           const std::uint16_t* l5) override;
  void descreenGray(std::uint16_t* out, const std::uint16_t* above, const std::uint16_t* centre,
                    const std::uint16_t* below);
  void descreenColor(std::uint16_t* out, const std::uint16_t* above, const std::uint16_t* centre,
                     const std::uint16_t* below);

  std::uint8_t fEnabled = 0;

 private:
  void Blur(std::uint16_t* out, const std::uint16_t* above, const std::uint16_t* centre,
            const std::uint16_t* below, int samples);
};
