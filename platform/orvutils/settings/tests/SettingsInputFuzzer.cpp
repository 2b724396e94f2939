// Fuzzes what reaches the job settings from outside: stored settings (the
// cache block of a PPD, a cache file) and the texts of a job's options.
// First byte: 0 stored data, 1 stored data compressed, else option lines
// "name=value". Stored settings that load must store and load back equal.

#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"
#include "platform/orvutils/settings/SettingsCF.h"
#include "platform/orvutils/settings/SettingsContainers.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;
namespace cf = com_orv_cups_tessel1_util_1_0::settings_cf;

namespace {

// The settings log every refused input; the log is no finding.
void Quiet(const char*) {}

// The fixture is parsed on the first call and kept for the whole run, so later inputs don't pay
// for reading the XML. Callers get it const and must copy it before changing anything.
const AJobSettings& Fixture() {
  static const std::unique_ptr<AJobSettings> settings = [] {
    AutoResource<IAttributeMgr> manager(AAttributeMgrFactory::Create());
    manager->LoadFile(
        AOrvString(ORV_SOURCE_DIR "/platform/orvutils/settings/tests/fixtures/Settings_Test.xml"),
        nullptr);
    return std::unique_ptr<AJobSettings>(AJobSettingsParser().CreateJobSettings(
        *manager->GetAttribute(AAttributePath("printer-info Settings_Test"))));
  }();
  return *settings;
}

void LoadStored(const std::uint8_t* data, std::size_t size, bool compressed) {
  CF_auto_ptr<CFDataRef> bytes(CFDataCreate(kCFAllocatorDefault, data, static_cast<CFIndex>(size)));
  AutoResource<IDataContainer> memory(ADataContainer::Create(bytes.get()));
  // Uncompressed input uses the memory container directly, so container and memory then refer to
  // the same object.
  AutoResource<IDataContainer> container(
      compressed ? AArchiveDataContainer::Create(memory.get())
                 : AutoResource<IDataContainer>(memory.get(), true).release());
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(container.get()));
  AJobSettings loaded;
  // Refusing malformed data with an AOrvException is a proper outcome. Anything else that is
  // thrown escapes and stops the fuzzer.
  try {
    storage->Load(loaded);
  } catch (const AOrvException&) {
    return;
  }
  // The round trip stands outside the try: settings that were accepted must store and load without
  // an exception. It uses a plain container even when the input was compressed.
  AutoResource<IDataContainer> again(ADataContainer::Create());
  AutoResource<IJobSettingsStorage> second(AJobSettingsDictionaryStorage::Create(again.get()));
  second->Store(loaded);
  AJobSettings back;
  second->Load(back);
  if (!(back == loaded)) std::abort();
}

// Nothing is caught here, so an exception from any step is a finding. The first '=' splits a line:
// "A=b=c" sets A to "b=c", a line without '=' is skipped, and the last of several equal names
// wins.
void ReadOptions(const std::uint8_t* data, std::size_t size) {
  CF_auto_ptr<CFMutableDictionaryRef> dict(cf::CreateDictionary());
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      CF_auto_ptr<CFStringRef> key(CFStringCreateWithCString(
          kCFAllocatorDefault, line.substr(0, equals).c_str(), kCFStringEncodingUTF8));
      CF_auto_ptr<CFStringRef> value(CFStringCreateWithCString(
          kCFAllocatorDefault, line.substr(equals + 1).c_str(), kCFStringEncodingUTF8));
      // CFStringCreateWithCString gives null for bytes that are not valid UTF-8, and a null must
      // not go into the dictionary.
      if (key && value) CFDictionarySetValue(dict.get(), key.get(), value.get());
    }
    start = end + 1;
  }
  // Works on a copy, so one input's options don't leak into the next.
  AJobSettings settings(Fixture());
  AutoResource<ISettingsContainer> container(APPDDictionarySettingsContainer::Create(dict.get()));
  settings.ReadFromContainer(*container, true);
  settings.MakeValid(false, false);
  settings.MakeValid(false, true);
  // The server is built after both MakeValid calls because it copies the settings as they stand.
  const AJobSettingsServer server(settings);
  server.GetPhysicalMediaSizePageRect(PMResolution{600, 600});
  server.GetManualBorderlessResolutionAdjustment(10, 10);
  server.GetColorSyncProfileID();
  server.GetPrintQuality();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetSettingsLogFunction(Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no first byte to choose by, so it must leave before data[0] is read.
  if (size == 0) return 0;
  if (data[0] == 0 || data[0] == 1)
    LoadStored(data + 1, size - 1, data[0] == 1);
  else
    ReadOptions(data + 1, size - 1);
  return 0;
}
