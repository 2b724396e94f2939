#pragma once
// What the photo's analysis posted, as the interface reads it through the
// engine (the photo rows).

#include <cstdint>
#include <ostream>

#include "scanner/engine/CKivra.h"

namespace scan_e2e {

struct Posted {
  std::int32_t highlight = 0, shadow = 0, brightness = 0, contrast = 0;
  double midtone = 0, hueX = 0, hueY = 0;
  bool operator==(const Posted&) const = default;
};

inline Posted ReadPosted(CKivra* e) {
  Posted p;
  e->get_Highlight(&p.highlight);
  e->get_Shadow(&p.shadow);
  e->get_MidtoneGamma(&p.midtone);
  e->get_MidtoneHueX(&p.hueX);
  e->get_MidtoneHueY(&p.hueY);
  e->get_Brightness(&p.brightness);
  e->get_Contrast(&p.contrast);
  return p;
}

inline std::ostream& operator<<(std::ostream& out, const Posted& p) {
  return out << "highlight " << p.highlight << " shadow " << p.shadow << " midtone " << p.midtone
             << " hue " << p.hueX << "," << p.hueY << " brightness " << p.brightness << " contrast "
             << p.contrast;
}

}  // namespace scan_e2e
