#pragma once
// The PPD generator: writes the PPD file of one printer model from the model
// information, its job settings and the string tables.
//
// Two entries:
// - the auto-setup mode of the driver (device URI and base PPD on the command
//   line): the command-line constructor reads the base PPD (plain or gzip),
//   loads the model tree of the driver bundle and builds the model;
// - the command server's GETPPD command: the GETPPD constructor reads the
//   command's switches and borrows the server's model cache, string table
//   and text sink.
//
// Run writes the whole file into a buffer and hands it to the output stream
// only when every section succeeded: a failure writes nothing of the PPD, no
// finish line, and one "ERR Exception thrown in HandleGetPPD:<text>" line on
// standard error (quiet sink or not).  An element that the PPD model refuses
// (a line too long, a keyword a PPD reader cannot take) fails the run.
//
// One thread: build, run and destroy on the caller's thread.

#include <cstdint>
#include <functional>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include <cups/ppd.h>

#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusTypes.h"
#include "driver/ppd/model/APPDAttribute.h"
#include "driver/ppd/model/AStreamWarningsProxy.h"
#include "driver/ppd/model/AStringTable.h"
#include "driver/ppd/model/IPPDUpdater.h"
#include "driver/ppd/model/PPDConstraint.h"
#include "driver/ppd/model/PPDRecords.h"
#include "driver/ppd/model/PPDStructure.h"
#include "driver/server/IPPDKeywordsFile.h"
#include "driver/server/IRepositoryServer.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/ValuePick.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/SettingCodeNames.h"

class APPDGenerator : public IPPDGeneratorContext {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ASetting = com_orv_cups_tessel1_util_1_0::ASetting;
  using AJobSettings = com_orv_cups_tessel1_util_1_0::AJobSettings;
  using ASettingValueResource = com_orv_cups_tessel1_util_1_0::ASettingValueResource;
  using IAttributeMgr = com_orv_cups_tessel1_util_1_0::IAttributeMgr;
  using JobSetting = com_orv_cups_tessel1_util_1_0::JobSetting;
  using ValuePickType = com_orv_cups_tessel1_util_1_0::ValuePick<ASettingValueResource>;
  // Names in descending order.
  struct AGreater {
    bool operator()(const AOrvString& a, const AOrvString& b) const { return b < a; }
  };
  using ProfileNameSet = std::set<AOrvString, AGreater>;

  // Auto-setup entry.  Throws AOrvException (-1) "Cannot open the PPD
  // file.", "Model name is not found in base ppd file." or "Model <name> is
  // not supported by this driver."; a missing required job setting throws
  // the not-found exception of GetSettingForKey.
  APPDGenerator(const AOrvString& executablePath, const AOrvString& deviceURI,
                const AOrvString& basePPDPath, AStringTable& table, AStreamWarningsProxy& sink);
  // GETPPD entry: `args` is positioned after the command word.  Throws
  // AOrvException (-1) "Invalid arguments for GETPPD command." for a word
  // that is not a switch, the argument reader's exception for a missing
  // value, AOrvException "Unable to open <path>" for an "-o" file that
  // cannot be opened, and what the server's model cache throws.
  APPDGenerator(std::istream& args, IRepositoryServer& server);
  APPDGenerator(const APPDGenerator&) = delete;
  APPDGenerator& operator=(const APPDGenerator&) = delete;
  virtual ~APPDGenerator();

  // 0 when the PPD was written to `output`, -1 otherwise (see above).
  int Run(std::ostream& output);
  int Run();

  // IPPDGeneratorContext
  IPrinterInformation* GetPrinterInformation() const override { return printerInformation; }
  AOrvString GetDeviceURI() const override { return deviceURI; }
  const com_orv_cups_tessel1_util_1_0::ABundle& GetFilterBundle() const override {
    return filterBundle;
  }
  ASetting* GetSettingForKey(JobSetting key) const override;

  // A CUPS PPD handle of a plain or gzip-compressed file, or null.
  static ppd_file_t* OpenPPDFile(const char* path);
  bool GetAttributeFromPPD(ppd_file_t* ppd, const AOrvString& keyword, AOrvString* value) const;
  bool FindMatchingAttributeOrOptionInPPD(ppd_file_t* ppd, const AOrvString& keyword,
                                          const AOrvString& specifier) const;

  // Services of the sections.
  PPD::ATranslationHolder Localize(const std::list<AOrvString>& texts) const;
  PPD::ATranslationHolder Localize(const AOrvString& text) const;
  PPD::ATranslationHolder Localize(const char* text) const;
  void Commit(const PPD::AGroup& group) const;
  void Commit(const PPD::AUI& ui) const;
  void Commit(const PPD::AKeyWordRecorder& recorder) const;
  // Clears `pick`, fills it with the setting's valid values sorted
  // ascending (values that compare equal keep their model order) and its
  // default.
  void GetAllValuesForSetting(JobSetting key, ValuePickType& pick) const;

  // True for a value whose code string is the held code name.
  class AValueCodeNameComparator {
   public:
    explicit AValueCodeNameComparator(const AOrvString& codeName) : fCodeName(codeName) {}
    bool operator()(const ASettingValueResource& value) const;

   private:
    AOrvString fCodeName;
  };

  // What the constructors found (read by tests and the sections).
  int GetCUPSVersion() const { return cupsVersion; }
  const std::list<AOrvString>& GetLanguages() const { return languages; }
  const AOrvString& GetFileVersion() const { return fileVersion; }
  const AOrvString& GetExecutablePath() const { return executablePath; }
  bool GetWriteIPPReasons() const { return writeIPPReasons; }
  bool GetRegisterSystemProfiles() const { return registerSystemProfiles; }
  const std::vector<AOrvString>& GetFilters() const { return filters; }

  // The option sections: one setting as one UI of its group.
  void AddSettingToGroup(PPD::AGroup& group, ASetting* setting, const AOrvString* keyword,
                         const AOrvString* label, bool skipIfSingle, bool installedLabels);
  void AddSettingToGroup(PPD::AGroup& group, JobSetting key, const AOrvString* keyword,
                         const AOrvString* label, bool skipIfSingle);

 protected:
  // The file's sections, in the order Run calls them (tests call them one
  // by one).
  void SendHeader();
  void SendNames();
  // The model's names as the PPD carries them keep to the PPD
  // specification's limits: *ModelName and *NickName printable ASCII
  // without '"', *ShortNickName that too and at most 31 characters.  Throws
  // AOrvException (-1) naming the model, its attribute and the rule.
  void CheckModelNames() const;
  void SendXMLStorageInfo();
  void SendComponentsInfo();
  void SendAttributesInfo();
  void SendAutoGeneratedKeywords();
  void SendIPPReasons();
  void AddIPPReasons(PPD::AKeyWordRecorder& recorder, const std::list<AIPPReason>& reasons);
  void SendInstallableOptions();
  // Options of the main group.
  void SendPaperTypes(PPD::AGroup& group);
  void SendQualities(PPD::AGroup& group);
  void SendColorModes(PPD::AGroup& group);
  void SendColorModels(PPD::AGroup& group);
  void SendPaperSources(PPD::AGroup& group);
  void SendOutputSources(PPD::AGroup& group);
  void SendOptimization(PPD::AGroup& group);
  void SendAutoCutter(PPD::AGroup& group);
  void SendResolutions(PPD::AGroup& group);
  void SendMirror(PPD::AGroup& group);
  void SendGrayscaleOptionsAndConstraints(PPD::AGroup& group);
  void SendICCProfiles(PPD::AGroup& group, ProfileNameSet& customProfiles);
  void SendAutoDuplex();
  void SendDigitalPhoto();
  // Constraint families.
  void SendCnstOnPaperSrcAndInstalledPaperSrc(PPD::AGroup& group);
  void SendCnstOnPaperSrcAndPaperSizes(PPD::AGroup& group);
  void SendCnstOnPaperSrcAndMediaType(PPD::AGroup& group);
  void SendCnstOnQualitiesAndPaperSizes(PPD::AGroup& group);
  void SendCnstOnQualitiesAndPaperTypes(PPD::AGroup& group);
  void SendCnstOnMediaTypeAndColorMode(PPD::AGroup& group);
  void SendCnstOnTrueBlackAndMediaTypes(PPD::AGroup& group, const ASettingValueResource& trueBlack);
  void SendCnstOnColorModeAndQuality(PPD::AGroup& group);
  void SendCnstOnDuplexAndPaperSizes();
  void SendCnstOnDuplexAndPaperTypes();
  void SendCnstOnAutoCutterAndPaperSources();
  // Every choice of list 1 against every choice of list 2.
  void AddConstraintsToGroup(PPD::AGroup& group, const AOrvString& keyword1,
                             const AOrvString& keyword2, const std::vector<AOrvString>& choices1,
                             const std::vector<AOrvString>& choices2);
  // A pair in the group, or committed at once; left out unless both
  // keywords and the named choices were written, the keywords differ and
  // the pair is new.
  void AddConstraint(PPD::AGroup& group, const AOrvString& keyword1, const AOrvString& keyword2,
                     const AOrvString& choice1, const AOrvString& choice2, bool nonUI);
  void CommitConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                        const AOrvString& choice1, const AOrvString& choice2, bool nonUI);
  // Adds a copy of `built` to the group when it has a choice: each choice
  // name once (a warning for a repeat), the default `defaultChoice` when it
  // is one of them, else the first choice.  Records the written choices.
  PPD::AUI* PlaceUI(PPD::AGroup& group, const PPD::AUI& built, PPD::AUI::EUIType type,
                    const AOrvString& defaultChoice);
  // The keyword was written as an option; with a choice, that choice too.
  bool IsWritten(const AOrvString& keyword, const AOrvString& choice) const;
  // The choice name of a profile in OrvICCProfileId.
  static AOrvString CupsICCProfileQualifier(const ASettingValueResource& profile);
  void SendPageSizes(const AOrvString& keyword);
  void SendStandardPaperSizes();
  void SendCustomPaperSizes();
  void SendOptionGroups();
  // One main entry with an empty option, committed.
  void SendEmptyEntry(const char* keyword, const PPD::ABaseValue& value);
  void WriteSections();

 private:
  // One non-custom paper size as a PageSize choice.
  struct APaperChoice {
    const com_orv_cups_tessel1_util_1_0::APaperSize* paper;
    AOrvString name;      // PPD name
    AOrvString codeName;  // translation and overspray key
  };
  // The sizes of the list, custom ones left out, each PPD name once.
  std::vector<APaperChoice> PaperSizeChoices() const;
  // The default's PPD name (its code name when it has none).
  AOrvString PaperSizeDefaultName() const;
  // The default's name when it is one of the choices, else the first.
  AOrvString PaperSizeDefault(const std::vector<APaperChoice>& choices) const;
  double BorderlessScalingFactor(const APaperChoice& choice) const;
  bool AcceptConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                        const AOrvString& choice1, const AOrvString& choice2, bool nonUI);

  void InitFromBasePPD(ppd_file_t* ppd, const AOrvString& basePPDPath);
  void FillValueLists(bool getPPDOrder);

  AStringTable& stringTable;
  std::vector<AOrvString> filters;
  // "*cupsFilter2" entries: source type, target type, cost, program.
  std::vector<AOrvString> filters2;
  std::vector<AOrvString> pdePaths;
  AOrvString iconRoot;
  std::unique_ptr<IPPDKeywordsFile> keywordsFile;
  AOrvString jobSettingsCachePath;
  AOrvString fileVersion{"1.0"};
  int cupsVersion = 272;
  AOrvString executablePath;
  AOrvString deviceURI;
  std::list<AOrvString> languages;
  IPrinterInformation* printerInformation = nullptr;
  // The auto-setup entry's own model (released with the generator).
  com_orv_cups_tessel1_util_1_0::AutoResource<IPrinterInformation> ownedPrinterInformation;
  com_orv_cups_tessel1_util_1_0::AutoResource<IAttributeMgr> attributeManager;
  AJobSettings* jobSettings = nullptr;
  bool ownsJobSettings = false;
  ValuePickType mediaTypeValues;
  ValuePickType paperSourceValues;
  ValuePickType paperSizeValues;
  ValuePickType qualityValues;
  ValuePickType colorModeValues;
  bool supportsCustomPaperSizes = false;
  bool hasSeveralMediaTypes = true;
  bool hasGrayscaleMode = false;
  bool hasColorSyncMode = false;
  bool writeIPPReasons = false;
  bool registerSystemProfiles = true;
  // Options written so far with their choices, and the constraint pairs.
  std::map<AOrvString, std::set<AOrvString>> writtenChoices;
  std::set<std::string> writtenConstraints;
  com_orv_cups_tessel1_util_1_0::ABundle filterBundle;
  AStreamWarningsProxy& proxy;
};

// The PPD mode of Tessel1 ("Tessel1 URI BASE-PPD"): the PPD on standard
// output, exit 0; or one "ERR " line and -1.
int RunPPDGeneratorMode(int argc, const char** argv);
// The GETPPD command body of the command server.
int RunGetPPDCommand(IRepositoryServer& server, std::istream& args);
