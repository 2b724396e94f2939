// orv-e2e-lid-curve FILE: writes the image-finding engine's tone map for
// flatbed photos (gamma 2.2 with a toe of slope 4) as 256 levels, the curve
// the legacy lid removal compares its lid bitmap through; orv-scanbed's
// --lid-curve reads it when the build writes the simulated Z907's lid.

#include "scanner/finding/CTonemap.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv-e2e-lid-curve FILE\n");
    return 2;
  }
  orv::finding::CTonemap map;
  map.MakeTonemap(2.2, 4);
  std::ofstream out(argv[1]);
  for (const std::uint8_t level : map.curve()) out << int(level) << '\n';
  if (!out.flush()) {
    std::fprintf(stderr, "orv-e2e-lid-curve: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
