// The model's ColorSync profiles as the CUPS ICC profile extension.
#include <sys/stat.h>

#include <list>

#include "driver/ppd/generator/APPDGenerator.h"
#include "platform/cf/CFURL.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The colour-space class of a profile number: 0 for the sRGB profiles, 4
// for the AdobeRGB ones, 3 for any other.
int ColorSpaceClass(std::int32_t number) {
  if (number == 3 || number == 7) return 4;
  if (number >= 1 && number <= 8) return 0;
  return 3;
}

// The file-system path of a profile's URL text (a path stays a path).
AOrvString ProfilePath(const AOrvString& urlText) {
  const CF_auto_ptr<CFURLRef> url(CFURLCreateWithString(nullptr, urlText.GetCFString(), nullptr));
  if (!url) return urlText;
  const CF_auto_ptr<CFURLRef> absolute(CFURLCopyAbsoluteURL(url.get()));
  if (!absolute) return urlText;
  const CF_auto_ptr<CFStringRef> path(
      CFURLCopyFileSystemPath(absolute.get(), kCFURLPOSIXPathStyle));
  return path ? AOrvString(path.get()) : urlText;
}

}  // namespace

// The profile's number in decimal: a choice name that a PPD reader always
// takes, and the number by which the raster side finds the profile.
AOrvString APPDGenerator::CupsICCProfileQualifier(const ASettingValueResource& profile) {
  return AOrvString(std::to_string(value_cast<AColorSyncProfile>(profile)->GetProfileID()).c_str());
}

void APPDGenerator::SendICCProfiles(PPD::AGroup& group, ProfileNameSet& custom) {
  const std::set<ASettingValueResource> profiles = printerInformation->GetAllColorSyncProfiles();
  long count = 0, first = 0;
  const AOrvString countKey(PrinterInfoDefs::kCustomProfileCount);
  const AOrvString firstKey(PrinterInfoDefs::kCustomProfileFirstID);
  if (std::unique_ptr<ADictionary> info = printerInformation->GetCustomColorSyncProfilesInfo()) {
    if (info->ContainsKey(countKey) && info->ContainsKey(firstKey)) {
      info->GetData(countKey, count);
      if (count != 0) info->GetData(firstKey, first);
    }
  }
  const std::int32_t rangeEnd = static_cast<std::int32_t>(first + count);

  std::list<const ASettingValueResource*> standard, other, customList;
  for (const ASettingValueResource& value : profiles) {
    const std::int32_t number = value_cast<AColorSyncProfile>(value)->GetProfileID();
    const int space = cupsVersion >= 288 ? ColorSpaceClass(number) : 3;
    if (number >= first && number < rangeEnd) {
      customList.push_back(&value);
    } else if (space == 3) {
      other.push_back(&value);
    } else if (space == 0) {
      standard.push_front(&value);
      custom.insert(AOrvString("sRGB"));
    } else {
      standard.push_back(&value);
      custom.insert(AOrvString("AdobeRGB"));
    }
  }
  bool standardUsed = false;
  if (registerSystemProfiles && other.empty()) {
    other.swap(standard);
    standardUsed = true;
  }
  other.splice(other.end(), customList);
  if (other.empty()) return;

  PPD::AUI built(PPD::AOption("OrvICCProfileId", Localize("ColorSync profile")),
                 PPD::AUI::kPickOne);
  for (const ASettingValueResource* profile : other)
    built.CreateNextMain(
        PPD::EmptyInvocation(),
        PPD::AOption(CupsICCProfileQualifier(*profile), Localize(profile->ToUserString())), false);
  AOrvString defaultChoice("None");
  if (standardUsed)
    defaultChoice = CupsICCProfileQualifier(*other.front());
  else
    built.CreateNextMain(PPD::EmptyInvocation(), PPD::AOption("None", Localize("Automatic")),
                         false);
  PlaceUI(group, built, PPD::AUI::kPickOne, defaultChoice);
  // No constraint of OrvICCProfileId against itself: a PPD reader takes
  // it as a conflict of the defaults.

  group.CreateNextRecorder(AOrvString("cupsICCQualifier3"))
      .CreateNextMain(PPD::AStringValue(AOrvString("OrvICCProfileId"), PPD::NoTranslation()),
                      PPD::EmptyOption());
  PPD::AKeyWordRecorder& lines = group.CreateNextRecorder(AOrvString("cupsICCProfile"));
  for (const ASettingValueResource* profile : other) {
    const AColorSyncProfile* typed = value_cast<AColorSyncProfile>(*profile);
    AOrvString url = typed->GetURL();
    attributeManager->ResolveString(url);
    const AOrvString path = ProfilePath(url);
    // CUPS reads the file a line names: a line without one would fail the
    // whole PPD for a PPD checker, so it is left out (the choice stays).
    struct stat info;
    const char* bytes = path.GetCString();
    if (bytes == nullptr || ::stat(bytes, &info) != 0 || !S_ISREG(info.st_mode)) {
      proxy.DumpMessageV("ICC profile file %s not found; its cupsICCProfile line is left out",
                         AStreamWarningsProxy::Printable(path).c_str());
      continue;
    }
    lines.CreateNextMain(PPD::AQuotedValue(path),
                         PPD::AOption(AOrvString("..") + CupsICCProfileQualifier(*profile),
                                      Localize(profile->ToUserString())));
  }
  if (count != 0 && first != 0) {
    group.CreateNextRecorder(AOrvString("OrvCustomICCProfileFirstId"))
        .CreateNextMain(
            PPD::AStringValue(AOrvString(std::to_string(first).c_str()), PPD::NoTranslation()),
            PPD::EmptyOption());
    group.CreateNextRecorder(AOrvString("OrvCustomICCProfileCount"))
        .CreateNextMain(
            PPD::AStringValue(AOrvString(std::to_string(count).c_str()), PPD::NoTranslation()),
            PPD::EmptyOption());
  }
}
