/*
 * Turns job settings into a comment block for a PPD and back again. Writing stores the settings
 * into a data container, wraps the resulting bytes in a property list and prefixes each XML line.
 * Reading locates the markers, strips the prefixes, parses the joined XML and loads the settings
 * from the bytes of the one entry. Both directions share the marker and prefix constants, so a
 * change to one of them makes blocks in existing PPDs unreadable.
 */
#include "driver/server/JobSettingsCacheBlock.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

constexpr std::string_view kStartLine = "*%ORVCACHE START";
constexpr std::string_view kEndLine = "*%ORVCACHE END";
constexpr std::string_view kStartMarker = "\n*%ORVCACHE START";
constexpr std::string_view kEndMarker = "\n*%ORVCACHE END";
constexpr std::string_view kLinePrefix = "*%PLIST ";
const CFStringRef kJobSettingsEntry = CFSTR("Job Settings");

[[noreturn]] void BadBlock() {
  throw AOrvException(-1, "Invalid format of Job Template in PPD file");
}

}  // namespace

CF_auto_ptr<CFDataRef> StoreJobSettings(const AJobSettings& settings) {
  AutoResource<IDataContainer> container(ADataContainer::Create());
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(container.get()));
  storage->Store(settings);
  return CF_auto_ptr<CFDataRef>(container->CopyData());
}

void SerializeJobSettingsToPPD(std::ostream& out, const AJobSettings& settings) {
  // The temporary holding the stored bytes lives until the call returns, so the raw reference
  // stays valid throughout.
  WriteJobSettingsBlock(out, StoreJobSettings(settings).get());
}

void WriteJobSettingsBlock(std::ostream& out, CFDataRef stored) {
  CF_auto_ptr<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // A dictionary with the CFType callbacks cannot hold null, so the entry is left out. Reading
  // such a block back ends in "Unable to get pfTemplate data".
  if (stored) CFDictionarySetValue(dict.get(), kJobSettingsEntry, stored);
  CF_auto_ptr<CFDataRef> xml(
      CFPropertyListCreateData(nullptr, dict.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!xml) throw AOrvException(-1, "Unable to create property list");
  const std::string_view bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                               static_cast<std::size_t>(CFDataGetLength(xml.get())));
  // No newline goes out first, so the stream must already stand at the start of a line, or the
  // reader will not find the marker.
  out << kStartLine << '\n';
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t newline = bytes.find('\n', pos);
    // An unterminated last line still counts: "a\nb" and "a\nb\n" both give two lines. In the
    // first case pos ends one past the size, which stops the loop.
    if (newline == std::string_view::npos) newline = bytes.size();
    out << kLinePrefix << bytes.substr(pos, newline - pos) << '\n';
    pos = newline + 1;
  }
  out << kEndLine << '\n';
}

void SerializeJobSettingsToPLIST(std::ostream& out, const AJobSettings& settings) {
  CF_auto_ptr<CFDataRef> stored = StoreJobSettings(settings);
  if (!stored) return;
  out.write(reinterpret_cast<const char*>(CFDataGetBytePtr(stored.get())),
            static_cast<std::streamsize>(CFDataGetLength(stored.get())));
}

std::unique_ptr<AJobSettings> DeserializeJobSettingsBlock(const char* data, std::size_t size) {
  const std::string_view bytes(data, data ? size : 0);
  if (bytes.size() < kStartMarker.size() + kEndMarker.size()) BadBlock();
  const std::size_t start = bytes.find(kStartMarker);
  if (start == std::string_view::npos) BadBlock();
  const std::size_t end = bytes.find(kEndMarker, start + kStartMarker.size());
  if (end == std::string_view::npos) BadBlock();
  // `end` is the newline that closes the last property-list line.
  std::size_t pos = bytes.find('\n', start + kStartMarker.size());
  // The end marker begins with a newline at or after this position, so the search for pos cannot
  // fail.
  if (pos == end) BadBlock();  // no line between the markers
  ++pos;
  std::string xml;
  // The newline at end bounds each search in the loop. The last line's newline is end itself, so
  // pos becomes end + 1 and the loop stops.
  while (pos <= end) {
    const std::size_t newline = bytes.find('\n', pos);
    if (bytes.compare(pos, kLinePrefix.size(), kLinePrefix) != 0 ||
        newline - pos < kLinePrefix.size())
      BadBlock();
    // The newline is kept so the XML regains its line structure. For "*%PLIST <a>" at pos 100 the
    // newline is at 111, and 111 + 1 - 100 - 8 gives the four characters of "<a>" and its newline.
    xml.append(bytes.substr(pos + kLinePrefix.size(), newline + 1 - pos - kLinePrefix.size()));
    pos = newline + 1;
  }
  CF_auto_ptr<CFDataRef> xmlData(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()),
                                              static_cast<CFIndex>(xml.size())));
  CF_auto_ptr<CFPropertyListRef> plist(CFPropertyListCreateWithData(
      nullptr, xmlData.get(), kCFPropertyListImmutable, nullptr, nullptr));
  // XML can parse to an array or a string as well, so the type is checked before the cast to a
  // dictionary.
  if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID())
    throw AOrvException(-1, "Unable to create property list");
  const void* stored =
      CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), kJobSettingsEntry);
  if (stored == nullptr || CFGetTypeID(stored) != CFDataGetTypeID())
    throw AOrvException(-1, "Unable to get pfTemplate data");
  // The stored data belong to plist, which therefore has to outlive the load.
  AutoResource<IDataContainer> container(ADataContainer::Create(static_cast<CFDataRef>(stored)));
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(container.get()));
  auto settings = std::make_unique<AJobSettings>();
  storage->Load(*settings);
  settings->SetImmutable();
  return settings;
}

AJobSettings* DeserializeJobSettigsFromPPD(CFURLRef url) {
  CFDataRef raw = nullptr;
  SInt32 error = 0;
  const bool read =
      CFURLCreateDataAndPropertiesFromResource(nullptr, url, &raw, nullptr, nullptr, &error);
  // Takes ownership before the checks, so the data are released on the throwing path too.
  const CF_auto_ptr<CFDataRef> data(raw);
  if (!read || !data) {
    throw AOrvException(error, "Unable to obtain data from PPD file.");
  }
  return DeserializeJobSettingsBlock(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())),
                                     static_cast<std::size_t>(CFDataGetLength(data.get())))
      .release();
}
