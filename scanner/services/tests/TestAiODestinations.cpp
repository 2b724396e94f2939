// An all-in-one destinations plug-in for the tests, of the layout before
// version 2.0.0: it fills the first 352 bytes of a record only. Two
// destinations, "Menu 1" and "Menu 2"; a record's resolution is its index,
// the front-panel records are named "Front". With ORV_TEST_AIO_APPLICATION
// set, "Menu 1" hands the scan to that program: its application reference
// holds the path (docs/scanner-plugins.md) and its kind is 1, an
// application; otherwise every reference is all zero.
#include <cstdlib>
#include <cstring>

#include "scanner/services/OrvAiODestinations.h"

namespace {

void Fill(int32_t index, const char* name, DestinationInfo* info) {
  info->imageFileType = 0;
  info->colorLevel = 1;
  info->resolution = index;
  std::memset(info->displayName, 0, sizeof info->displayName);
  info->displayName[0] = uint8_t(std::strlen(name));
  std::memcpy(info->displayName + 1, name, std::strlen(name));
  info->preview = 1;
  std::memset(info->application, 0, sizeof info->application);
}

// Menu 1 for another application, when a test names one.
void FillApplication(int32_t index, DestinationInfo* info) {
  const char* program = std::getenv("ORV_TEST_AIO_APPLICATION");
  if (index != 1 || program == nullptr || std::strlen(program) >= sizeof info->application) return;
  std::memcpy(info->application, program, std::strlen(program) + 1);
  info->transport = 1;
}

}  // namespace

extern "C" int32_t GetDestinationCount(int32_t* count) {
  *count = 2;
  return 0;
}

extern "C" int32_t GetDestinationDisplayName(int32_t index, uint8_t* name) {
  if (index < 1 || index > 2) return -1;
  name[0] = 6;
  std::memcpy(name + 1, index == 1 ? "Menu 1" : "Menu 2", 6);
  return 0;
}

extern "C" int32_t GetDestinationInfo(int16_t index, DestinationInfo* info) {
  if (index < 101 || index > 106) return -1;
  Fill(index, "Front", info);
  return 0;
}

extern "C" int32_t GetDestinationRec(int32_t index, DestinationInfo* info) {
  if (index < 1 || index > 2) return -1;
  Fill(index, index == 1 ? "Menu 1" : "Menu 2", info);
  FillApplication(index, info);
  return 0;
}
