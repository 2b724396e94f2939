// Writes the profile whose every value differs (DistinctProfile.h) to the
// file named, for the build to pack with orv-spfpack.
#include "scanner/device/stages/tests/DistinctProfile.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TEXT\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << orv_stages_test::DistinctProfile(99).Text();
  return out.good() ? 0 : 1;
}
