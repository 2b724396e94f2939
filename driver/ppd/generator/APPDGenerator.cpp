/*
 * Gathers what a PPD is generated from (the model's settings with their values, languages, filter
 * lines, icon and PDE paths) and commits PPD elements to the output. One constructor starts from a
 * base PPD and builds its own attribute manager, printer information and job settings; the other
 * parses a command from a stream and takes these from a running server. Both need the printer
 * information and job settings in place before FillValueLists reads the value lists. After
 * construction, Localize supplies translations, and the Commit overloads write elements and throw
 * when one is refused.
 */
#include "driver/ppd/generator/APPDGenerator.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <cups/cups.h>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/ppd/generator/PPDGeneratorKeys.h"
#include "driver/ppd/model/PPDCommit.h"
#include "driver/server/APPDKeywordsFiles.h"
#include "driver/server/AProcessIOContext.h"
#include "driver/server/ServerText.h"
#include "platform/cf/OrvRoot.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;
namespace keys = PPDGeneratorKeys;

namespace {

// libcups marks the PPD API deprecated; the generator reads base PPDs with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
ppd_file_t* OpenPlainPPD(const char* path) { return ppdOpenFile(path); }
void ClosePPD(ppd_file_t* ppd) { ppdClose(ppd); }
ppd_attr_t* FindAttr(ppd_file_t* ppd, const char* keyword, const char* spec) {
  return ppdFindAttr(ppd, keyword, spec);
}
bool HasChoice(ppd_file_t* ppd, const char* keyword, const char* choice) {
  ppd_option_t* option = ppdFindOption(ppd, keyword);
  return option != nullptr && ppdFindChoice(option, choice) != nullptr;
}
void ReportPPDStatus() {
  int line = 0;
  const ppd_status_t status = ppdLastError(&line);
  if (status != PPD_OK) AStreamWarningsProxy::DumpErrorV("%s", ppdErrorString(status));
}
#pragma GCC diagnostic pop

// Lets a unique_ptr close the PPD on every way out of a scope, exceptions included.
struct PPDCloser {
  void operator()(ppd_file_t* ppd) const { ClosePPD(ppd); }
};
using PPDHandle = std::unique_ptr<ppd_file_t, PPDCloser>;

// The folder resolved, or empty when it does not exist.
AOrvString RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return AOrvString();
  return AOrvString(resolved);
}

// A Mac absolute path below the installation root.
std::string BelowRoot(const char* path) { return orv::GetOrvRoot() + path; }

// A null C string becomes an empty one, because building a std::string from a null pointer is
// undefined.
std::string Text(const AOrvString& text) {
  const char* bytes = text.GetCString();
  return bytes != nullptr ? bytes : "";
}

// Skips white space and returns the next word; a stream that has ended is an error here, as the
// caller has already read a switch that needs a value.
std::string ReadWord(std::istream& in) {
  std::string word;
  if (!(in >> word)) throw std::runtime_error("Missing argument");
  return word;
}

}  // namespace

// ---------------------------------------------------------------------------
// Base PPD

ppd_file_t* APPDGenerator::OpenPPDFile(const char* path) {
  // Returns null on any failure; a PPD that is returned belongs to the caller, who must close it.
  if (path == nullptr) return nullptr;
  if (ppd_file_t* ppd = OpenPlainPPD(path)) return ppd;
  // When the direct open fails, the file is read through zlib into a temporary file and that copy
  // is opened instead.
  gzFile gz = gzopen(path, "rb");
  if (gz == nullptr) return nullptr;
  char name[1024];
  const int fd = cupsTempFd(name, sizeof(name));
  if (fd < 0) {
    gzclose(gz);
    return nullptr;
  }
  // This stays null unless the whole file was unpacked, so a read or write error leads through the
  // same clean-up as success and returns null.
  ppd_file_t* result = nullptr;
  char buffer[4096];
  for (;;) {
    const int got = gzread(gz, buffer, sizeof(buffer));
    if (got < 0) break;
    // Zero marks the end of the data. The copy can be opened by name while the descriptor is still
    // open, since write() keeps nothing in a user-space buffer. It is parsed before the file is
    // unlinked below.
    if (got == 0) {
      result = OpenPlainPPD(name);
      break;
    }
    // A short write counts as a failure too, otherwise a full disk would yield a truncated PPD.
    if (::write(fd, buffer, static_cast<size_t>(got)) != got) break;
  }
  ::close(fd);
  ::unlink(name);
  gzclose(gz);
  return result;
}

// Finds the first attribute with the keyword, whatever its specifier. When it returns false the
// output is left untouched, so callers can keep a default or try another keyword; a null output
// asks only whether the attribute exists.
bool APPDGenerator::GetAttributeFromPPD(ppd_file_t* ppd, const AOrvString& keyword,
                                        AOrvString* value) const {
  if (ppd == nullptr) return false;
  bool found = false;
  ppd_attr_t* attr = FindAttr(ppd, Text(keyword).c_str(), nullptr);
  if (attr != nullptr && attr->value != nullptr) {
    if (value != nullptr) *value = AOrvString(attr->value);
    found = true;
  }
  ReportPPDStatus();
  return found;
}

// The specifier may appear either as that of an attribute or as a choice of an option with the
// keyword's name; either one is a match.
bool APPDGenerator::FindMatchingAttributeOrOptionInPPD(ppd_file_t* ppd, const AOrvString& keyword,
                                                       const AOrvString& specifier) const {
  if (ppd == nullptr) return false;
  const std::string key = Text(keyword);
  const std::string spec = Text(specifier);
  const bool found = FindAttr(ppd, key.c_str(), spec.c_str()) != nullptr ||
                     HasChoice(ppd, key.c_str(), spec.c_str());
  ReportPPDStatus();
  return found;
}

// ---------------------------------------------------------------------------
// Construction

APPDGenerator::APPDGenerator(const AOrvString& executable, const AOrvString& uri,
                             const AOrvString& basePPDPath, AStringTable& table,
                             AStreamWarningsProxy& sink)
    : stringTable(table), executablePath(executable), deviceURI(uri), proxy(sink) {
  // The base PPD is needed only while this constructor runs; the handle closes it on success and
  // on a throw.
  PPDHandle ppd(OpenPPDFile(Text(basePPDPath).c_str()));
  if (!ppd) throw AOrvException(-1, "Cannot open the PPD file.");
  try {
    InitFromBasePPD(ppd.get(), basePPDPath);
  } catch (...) {
    // No destructor runs for a generator that was not built.
    if (ownsJobSettings) delete jobSettings;
    throw;
  }
}

// Fills the generator from an open base PPD. The order matters: the attribute data must be loaded
// before the printer information is created from it, and the job settings must exist before the
// value lists are read. Only the model name is required of the PPD; the other attributes have a
// fallback.
void APPDGenerator::InitFromBasePPD(ppd_file_t* ppd, const AOrvString&) {
  AOrvString model;
  if (!GetAttributeFromPPD(ppd, AOrvString(keys::kPPDModelNameKey), &model))
    throw AOrvException(-1, "Model name is not found in base ppd file.");

  const std::string exe = Text(executablePath);
  // Keeps the trailing slash, so relative paths can be appended directly: "/a/b/filter" gives
  // "/a/b/". Without a slash, npos + 1 wraps to 0 and the folder is empty, which makes the paths
  // relative to the working directory.
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);

  AOrvString version;
  // 288 is the level that stands for "1.2" here; the language handling and the system profiles
  // below depend on it.
  if (GetAttributeFromPPD(ppd, AOrvString(keys::kPPDCUPSVersionKey), &version) &&
      version.Compare("1.2") == 0)
    cupsVersion = 288;

  const AOrvString systemStrings = RealPath(BelowRoot(keys::kPPDSystemLocalization));
  const AOrvString pdeStrings = RealPath(folder + keys::kPPDPDELocalizationPath);
  const AOrvString driverStrings = RealPath(folder + keys::kPPDPMLocalizationPath);
  for (const AOrvString* root : {&systemStrings, &pdeStrings, &driverStrings})
    if (!root->IsEmpty()) stringTable.AddData(root->GetCString(), nullptr);

  // From this level on, English is the current language and further ones are kept in a list; below
  // it, the file has the single language named by the base PPD.
  if (cupsVersion >= 288) {
    AOrvString list;
    GetAttributeFromPPD(ppd, AOrvString(keys::kPPDLanguages12Key), &list);
    stringTable.SetCurrentLanguageName(AOrvString(keys::kEnglish));
    if (!list.IsEmpty())
      for (const AOrvString& piece : list.ParseDelimitedString(" ")) languages.push_back(piece);
  } else {
    AOrvString language;
    GetAttributeFromPPD(ppd, AOrvString(keys::kPPDLanguageVersionKey), &language);
    stringTable.SetCurrentLanguageName(language);
  }

  // The line holds source type, target type, cost and the filter's path, in that order and
  // separated by single spaces.
  if (filters2.empty()) {
    AOrvString line(keys::kPPDFilter2Source);
    line += " ";
    line += keys::kPPDFilter2Target;
    line += " ";
    line += keys::kPPDFilter2Cost;
    line += " ";
    line += executablePath;
    filters2.push_back(line);
  }

  const AOrvString icons = RealPath(folder + keys::kPPDIconRootPath);
  // realpath returns a folder without its trailing slash, so one is added for the icon names to
  // follow.
  if (!icons.IsEmpty()) iconRoot = icons + "/";

  // The driver's own version keyword wins over the general one; the second lookup runs only when
  // the first finds nothing, and 1.0 is used when both fail.
  if (!GetAttributeFromPPD(ppd, AOrvString(keys::kPPDFileVersionKeyOrv), &fileVersion) &&
      !GetAttributeFromPPD(ppd, AOrvString(keys::kPPDFileVersionKey), &fileVersion))
    fileVersion = "1.0";

  const AOrvString pde = RealPath(folder + keys::kPPDPDEPath);
  if (!pde.IsEmpty()) pdePaths.push_back(pde);

  // A cache path written in the base PPD takes precedence over the one derived from the model's
  // name.
  if (!GetAttributeFromPPD(ppd, AOrvString(kJobSettingsCacheKey), &jobSettingsCachePath))
    jobSettingsCachePath = JobSettingsCacheUtility::GetCachePathForModel(model);

  AOrvString reasons;
  // Only the presence of the keyword counts; its value is not used.
  writeIPPReasons = GetAttributeFromPPD(ppd, AOrvString(keys::kCupsIPPReasonName), &reasons);

  AProcessIOContext::Instance().RedirectOutput("");

  attributeManager.reset(AAttributeMgrFactory::Create());
  AutoResource<ASundraAttribLoadPolicy> policy(
      ASundraAttribLoadPolicy::Create(kQuillanCodeBase, false));
  // The printer information, and the job settings if no cached ones are found, are built from this
  // data.
  attributeManager->Load(RealPath(folder + keys::kPPDXMLDataPath), false, policy.get(),
                         kPrintersDirectoryKey);
  attributeManager->SetSpecialLocation(
      AOrvString(kPMResourcesSpecialLocationKeyword) + "/ICCProfiles",
      AOrvString(BelowRoot(keys::kPPDICCProfilesPath).c_str()));

  std::uint32_t number = 0;
  // A throw from either step, the creation or the conversion of the version, is reported as an
  // unsupported model.
  try {
    ownedPrinterInformation.reset(ACRPrinterInformation::Create(model, *attributeManager, nullptr));
    number = ConvertToVersionNumber(fileVersion);
  } catch (...) {
    throw AOrvException(-1, "Model " + Text(model) + " is not supported by this driver.");
  }
  // The rest of the class works through this plain pointer, because with the other constructor the
  // object comes from the server; here the owning member keeps it alive.
  printerInformation = ownedPrinterInformation.get();
  printerInformation->SetPrinterVersionNumber(number);
  CheckModelNames();

  try {
    filterBundle = ABundle(AUrl(executablePath, false).GetBundlePathFromExecutable());
  } catch (const AOrvNotFoundException&) {
    // An executable outside a bundle has no pre-built settings.
  }
  // Stored settings are tried first; without a bundle, or when that yields null, the settings are
  // built from the printer information and attributes.
  if (!filterBundle.IsEmpty())
    jobSettings = JobSettingsCacheUtility::CreateJobSettings(jobSettingsCachePath, filterBundle);
  if (jobSettings == nullptr)
    jobSettings = APDEManager().CreateJobSettings(printerInformation, *attributeManager);
  // From here on a throw makes the constructor's handler delete the settings, and later the
  // destructor does.
  ownsJobSettings = true;

  FillValueLists(false);

  // The standard profiles become choices when the base PPD offered one of
  // the system profiles 1, 3 or 7.
  registerSystemProfiles = false;
  if (cupsVersion >= 288) {
    // A profile that the PPD does not offer leaves the flag false and the loop goes on; the first
    // one found sets it and the next pass ends the loop.
    for (const ASettingValueResource& value : printerInformation->GetAllColorSyncProfiles()) {
      if (registerSystemProfiles) break;
      const std::int32_t number = value_cast<AColorSyncProfile>(value)->GetProfileID();
      if (number == 1 || number == 3 || number == 7)
        registerSystemProfiles = FindMatchingAttributeOrOptionInPPD(
            ppd, AOrvString(keys::kPPDOrvICCProfileId), CupsICCProfileQualifier(value));
    }
  }
}

// Builds a generator from the words of a GETPPD command: the model first, then switches in any
// order. The printer information and job settings come from the server, so this constructor does
// not claim ownership of the settings. Parsing ends before the output is redirected, so a
// malformed command fails without touching it.
APPDGenerator::APPDGenerator(std::istream& in, IRepositoryServer& server)
    // The server's table is the one the server loaded at start; only its
    // current language changes, as in the auto-setup entry.
    : stringTable(server.GetStringTable()), proxy(server.GetStreamProxy()) {
  AOrvString model;
  ReadBracketedString(in, model);
  std::string output, region, languageText, version;
  bool versionGiven = false;
  std::string word;
  // Each switch must consume its own value, or that value would be read as the next switch.
  while (in >> word) {
    std::string value;
    if (word == "-o") {
      ReadBracketedString(in, output);
    } else if (word == "-filter") {
      ReadBracketedString(in, value);
      // This switch may be repeated; each use adds a line, as -pde does with its path, whereas a
      // repeated -o replaces the earlier value.
      filters.push_back(AOrvString(value.c_str()));
    } else if (word == "-r") {
      region = ReadWord(in);
    } else if (word == "-l") {
      ReadBracketedString(in, languageText);
    } else if (word == "-icon-root") {
      ReadBracketedString(in, value);
      iconRoot = AOrvString(value.c_str());
    } else if (word == "-v") {
      ReadBracketedString(in, version);
      versionGiven = true;
    } else if (word == "-pde") {
      ReadBracketedString(in, value);
      pdePaths.push_back(AOrvString(value.c_str()));
    } else if (word == "-k") {
      ReadBracketedString(in, value);
      // The first keywords file given wins, across both formats: after "-k", a later "-k-plist"
      // has its value read but creates nothing.
      if (!keywordsFile && !value.empty()) keywordsFile = std::make_unique<ASimpleListFile>(value);
    } else if (word == "-k-plist") {
      ReadBracketedString(in, value);
      if (!keywordsFile && !value.empty()) keywordsFile = std::make_unique<APlistFile>(value);
    } else if (word == "-js-cache") {
      ReadBracketedString(in, value);
    } else if (word == "-ppd_err2war") {
    } else if (word == "-ipp_reasons") {
      writeIPPReasons = true;
    } else if (word == "-register_system_profiles") {
      // This switch and the skipping one set the same flag, so the later of the two decides.
      registerSystemProfiles = true;
    } else if (word == "-skip_system_profiles") {
      registerSystemProfiles = false;
    } else {
      throw AOrvException(-1, "Invalid arguments for GETPPD command.");
    }
  }

  AProcessIOContext::Instance().RedirectOutput(output.c_str());

  // An empty version counts as none, so both cases give 1.0.
  fileVersion = versionGiven && !version.empty() ? AOrvString(version.c_str()) : AOrvString("1.0");

  AJobSettings* settings = nullptr;
  // Fills the printer information and the settings for this model, region and version; the value
  // lists at the end of the constructor are read from them.
  server.GetModelInfo(model, AOrvString(region.c_str()), fileVersion, &printerInformation,
                      &settings);
  jobSettings = settings;
  CheckModelNames();

  // The server gives out a const reference while the holder takes a non-const pointer, hence the
  // cast.
  attributeManager.reset(const_cast<IAttributeMgr*>(&server.GetAttributeMgr()), true);

  cupsVersion = server.GetCUPSVersion();
  // The request takes effect only when the server's CUPS version is at least 288.
  registerSystemProfiles = registerSystemProfiles && cupsVersion >= 288;

  // Puts the module's file name, the part after the last slash, in place of each "%@" of the path
  // template: a module "/x/y/driver" contributes "driver". The result lies below the installation
  // root.
  const std::string module = Text(server.GetModulePath());
  const std::string name = module.substr(module.rfind('/') + 1);
  std::string path = BelowRoot(keys::kPPDFilterPathTemplate);
  for (std::size_t at = path.find("%@"); at != std::string::npos; at = path.find("%@", at))
    path.replace(at, 2, name);
  executablePath = AOrvString(path.c_str());

  if (cupsVersion >= 288) {
    stringTable.SetCurrentLanguageName(AOrvString(keys::kEnglish));
    const AOrvString text(languageText.c_str());
    if (!text.IsEmpty()) {
      for (const AOrvString& piece : text.ParseDelimitedString(" ")) {
        // English is already the current language, and adjacent spaces may give empty pieces;
        // neither belongs in the list of further languages.
        if (piece.IsEmpty() || piece.Compare(keys::kEnglish) == 0) continue;
        bool found = false;
        // The command names languages in full, while the list holds their abbreviations.
        languages.push_back(stringTable.LanguageToAbbreviation(piece, &found));
      }
    }
  } else {
    stringTable.SetCurrentLanguageName(AOrvString(languageText.c_str()));
  }

  FillValueLists(true);
}

// Reads the choices of the main settings once, so that later code need not query them again. A
// setting that the job settings lack makes GetSettingForKey throw, which fails the construction.
void APPDGenerator::FillValueLists(bool getPPDOrder) {
  // Both branches collect the same four items; only the order of the calls differs.
  if (getPPDOrder) {
    GetAllValuesForSetting(kJobSettingPaperSource, paperSourceValues);
    GetAllValuesForSetting(kJobSettingPaperSize, paperSizeValues);
    supportsCustomPaperSizes = printerInformation->ModelSupportsCustomPaperSizes();
    GetAllValuesForSetting(kJobSettingMediaType, mediaTypeValues);
  } else {
    GetAllValuesForSetting(kJobSettingMediaType, mediaTypeValues);
    GetAllValuesForSetting(kJobSettingPaperSource, paperSourceValues);
    GetAllValuesForSetting(kJobSettingPaperSize, paperSizeValues);
    supportsCustomPaperSizes = printerInformation->ModelSupportsCustomPaperSizes();
  }
  // One media type leaves no choice to offer, so the flag needs at least two valid values.
  hasSeveralMediaTypes = mediaTypeValues.values.size() > 1;
  GetAllValuesForSetting(kJobSettingPrintQuality, qualityValues);
  GetAllValuesForSetting(kJobSettingColorMode, colorModeValues);
  const auto& modes = colorModeValues.values;
  // The modes are recognised by code name among the valid values, so a mode the model has but does
  // not currently allow leaves its flag false.
  hasColorSyncMode =
      std::find_if(modes.begin(), modes.end(),
                   AValueCodeNameComparator(AOrvString(kColorSyncCodeName))) != modes.end();
  hasGrayscaleMode =
      std::find_if(modes.begin(), modes.end(),
                   AValueCodeNameComparator(AOrvString(kColorGrayscaleCodeName))) != modes.end();
}

APPDGenerator::~APPDGenerator() {
  // Settings obtained from the server are not deleted here.
  if (ownsJobSettings) delete jobSettings;
}

// ---------------------------------------------------------------------------
// Services

PPD::ATranslationHolder APPDGenerator::Localize(const std::list<AOrvString>& texts) const {
  // The other overloads end here, turning a C string into an AOrvString and that into a list of
  // one. The holder is given the addresses of this generator's table and language list.
  return PPD::ATranslationHolder(texts, &stringTable, &languages);
}

PPD::ATranslationHolder APPDGenerator::Localize(const AOrvString& text) const {
  return Localize(std::list<AOrvString>{text});
}

PPD::ATranslationHolder APPDGenerator::Localize(const char* text) const {
  // Null is treated as an empty text.
  return Localize(AOrvString(text != nullptr ? text : ""));
}

namespace {
// Turns a refused element into an exception, so generation stops at the first one instead of
// continuing with a gap in the file.
[[noreturn]] void Refused(const AOrvString& keyword) {
  throw AOrvException(-1, "The PPD element " + Text(keyword) + " cannot be written.");
}
}  // namespace

void APPDGenerator::Commit(const PPD::AGroup& group) const {
  if (!PPD::Commit(proxy, group)) Refused(AOrvString("group"));
  // Every option of the group is entered by name in the keywords file, if the command asked for
  // one; the base PPD constructor creates none.
  if (keywordsFile)
    for (const PPD::AUI& ui : group.GetUIs()) keywordsFile->InsertPPDKey(ui.GetOption().GetName());
}

void APPDGenerator::Commit(const PPD::AUI& ui) const {
  if (keywordsFile) keywordsFile->InsertPPDKey(ui.GetOption().GetName());
  if (!PPD::Commit(proxy, ui)) Refused(ui.GetOption().GetName());
}

// A plain keyword is only written; unlike the options of groups and single UIs, it is not entered
// in the keywords file.
void APPDGenerator::Commit(const PPD::AKeyWordRecorder& recorder) const {
  if (!PPD::Commit(proxy, recorder)) Refused(recorder.GetKeyword());
}

// Maps the key to its code name and looks that up in the job settings. It never returns null: a
// key without a name, absent job settings and an unknown name all end in the exception, with an
// empty name in the text when the key has none.
ASetting* APPDGenerator::GetSettingForKey(JobSetting key) const {
  const CFStringRef name = SettingCodeName(key);
  const AOrvString codeName = name != nullptr ? AOrvString(name) : AOrvString();
  if (jobSettings != nullptr && name != nullptr) {
    if (ASetting* setting = jobSettings->SettingFromCodeNameNoThrow(codeName)) return setting;
  }
  throw AOrvNotFoundException("Codename \"" + Text(codeName) + "\" not found for PPDGenerator");
}

void APPDGenerator::GetAllValuesForSetting(JobSetting key, ValuePickType& pick) const {
  // Emptied first, so values from an earlier call do not remain in a pick that is filled again.
  pick.clear();
  const ASetting* setting = GetSettingForKey(key);
  for (const auto& entry : setting->GetAllValidValues(true)) pick.values.push_back(entry.second);
  // The default is stored beside the list and is not affected by the sorting.
  pick.value = setting->GetDefaultValue();
  // Stable, so the file does not depend on the sort's whims for values
  // that compare equal.
  std::stable_sort(
      pick.values.begin(), pick.values.end(),
      [](const ASettingValueResource& a, const ASettingValueResource& b) { return a < b; });
}

// Compares the values' code names, so a value is found by its identity in the settings and not by
// a translated text.
bool APPDGenerator::AValueCodeNameComparator::operator()(const ASettingValueResource& value) const {
  return value.ToCodeString().Compare(fCodeName) == 0;
}
