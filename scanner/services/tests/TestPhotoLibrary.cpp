// A photo library for the tests: submit2 appends "<reserved> <path>" for
// each file to the file named by ORV_TEST_PHOTO_RECORD and answers the
// count.
#include <cstdio>
#include <cstdlib>

#include "scanner/services/OrvPhotoLibrary.h"

extern "C" int32_t submit2(int32_t reserved, const char* const* paths, int32_t count) {
  const char* record = std::getenv("ORV_TEST_PHOTO_RECORD");
  if (record == nullptr) return -2;
  std::FILE* out = std::fopen(record, "a");
  if (out == nullptr) return -3;
  for (int32_t i = 0; i < count; ++i) std::fprintf(out, "%d %s\n", int(reserved), paths[i]);
  std::fclose(out);
  return count;
}
