// The readers of the scanner-info bundle's resources and of the device
// files: one input is the "Devices", "Tasks" and "Destinations" resources
// and a device file at once, read as the application reads them.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cf/CFHolder.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/DeviceManager.h"
#include "scanner/services/ScannerAccess.h"

namespace {

// The private installation that the readers see. Its constructor makes the folders and sets the
// environment, so it has to exist before any manager is created.
struct Root {
  Root() {
    char pattern[] = "/tmp/orv-scannerinfo-fuzz.XXXXXX";
    path = ::mkdtemp(pattern);
    support = path + "/Library/Application Support/Orvane";
    resources = support + "/Orv Scanvela Scanner/ScannerInfo.bundle/Contents/Resources";
    std::filesystem::create_directories(resources);
    std::filesystem::create_directories(support + "/Devices");
    std::filesystem::create_directories(path + "/bin");
    // The bundle's property list is the same for every input and is written once; only the
    // resources and the device file change.
    std::ofstream(support + "/Orv Scanvela Scanner/ScannerInfo.bundle/Contents/Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>";
    ::setenv("ORV_ROOT", path.c_str(), 1);
    ::setenv("ORV_PREFS_ROOT", (path + "/prefs").c_str(), 1);
    // No mail helper to ask.
    ::setenv("PATH", (path + "/bin").c_str(), 1);
  }
  std::string path, support, resources;
};

// Opening truncates the file, so nothing remains of a longer earlier input. The temporary stream
// closes at the end of the statement, so the bytes are on file before a reader opens it.
void Write(const std::string& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept for the life of the process, so later inputs only overwrite
  // the files.
  static Root root;
  for (const char* name : {"/Devices.plist", "/Tasks.plist", "/Destinations.plist"})
    Write(root.resources + name, data, size);
  Write(root.support + "/Devices/Orv Scanvela Fuzz.plist", data, size);
  {
    // Made anew for each input, after the files are written, so that it reads the current bytes.
    DeviceManager devices;
    for (CFIndex i = 0; i < devices.NumInstalledDevices(); ++i) {
      // The dictionary comes from a Create call, so the holder owns it and releases it on each
      // pass.
      orv::cf::CFHolder<CFMutableDictionaryRef> extended(devices.CreateDeviceInfoExtended(i));
      PrefRec rec{};
      ScannerDef::PrefRecForDict(extended.get(), &rec);
    }
  }
  {
    DestinationManager destinations(0, nullptr, nullptr);
    for (CFIndex i = 0; i < destinations.NumInstalledDestinations(); ++i)
      CAccessPrefs::RecordForDictionary(destinations.GetDestinationInfo(i),
                                        destinations.GetDestinationName(i));
  }
  // A second way in: the bytes are parsed in memory and each dictionary goes straight to the
  // record readers, whatever the managers made of the files. Input that does not parse gives an
  // empty holder and is skipped.
  if (const orv::cf::CFHolder<CFPropertyListRef> list(orv::services::CopyPlistData(data, size));
      list) {
    if (CFGetTypeID(list.get()) == CFArrayGetTypeID()) {
      auto array = static_cast<CFArrayRef>(list.get());
      for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(array, i);
        // A property list array can mix types, so the type is checked before the cast to a
        // dictionary below.
        if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
        PrefRec rec{};
        ScannerDef::PrefRecForDict(static_cast<CFDictionaryRef>(item), &rec);
        CAccessPrefs::RecordForDictionary(static_cast<CFDictionaryRef>(item), nullptr);
      }
    }
  }
  return 0;
}
