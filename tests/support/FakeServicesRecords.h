#pragma once
// The records behind the scripted services interface's handles, shared by
// its source files (FakeServicesInterface.h is what tests use).

#include <string>
#include <string_view>

#include "tests/support/FakeServicesInterface.h"

struct SIAddressRecord {
  const orv_test::FakeServices::Device* device = nullptr;
};

struct SIDeviceRecord {
  std::string uri;
  orv_test::FakeServices::Device device;
  SIAddressRecord address;
};

namespace orv_test::fake_si {

// Counts one call of `name` and wakes those waiting for counts.
void Note(std::string_view name);
// A copy of `text` given back with SIDeviceReleaseString.
char* CopyText(const std::string& text);

}  // namespace orv_test::fake_si
