// Settings containers and the storage of whole settings: every storage form
// reads back equal settings, per-value round trips through a dictionary
// container, PPD defaults, compound containers, the model cache in a bundle,
// and damaged data.

#include "SettingsTestSupport.h"

#include "platform/orvutils/settings/JobSettingsStorage.h"
#include "platform/orvutils/settings/SettingsCF.h"
#include "platform/orvutils/settings/SettingsContainers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace settings_test;
namespace cf = com_orv_cups_tessel1_util_1_0::settings_cf;

namespace {

// The result follows the Core Foundation Create rule, so the callers here put it straight into a
// CF_auto_ptr. The length passed is the byte count of the path, without the terminating zero.
CFURLRef CreateFileURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                 reinterpret_cast<const UInt8*>(path.c_str()),
                                                 static_cast<CFIndex>(path.size()), false);
}

// Settings whose values differ from the defaults, immutable.
std::unique_ptr<AJobSettings> ChangedSettings() {
  // Starts from the fixture and goes through the same path as a job, options dictionary to
  // read-only container to ReadFromContainer, so followers and dependent settings change along
  // with the named ones. OrvAutoDuplexer False, for example, also disables OrvDuplex.
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  CF_auto_ptr<CFMutableDictionaryRef> options(cf::CreateDictionary());
  for (auto [key, text] : {std::pair{"PageSize", "Custom.100x200mm"},
                           {"MediaType", "PhotoGlossy"},
                           {"OrvAutoDuplexer", "False"},
                           {"OrvJobTitle", "Title"},
                           {"OutputMode", "best"}})
    cf::SetString(options.get(), key, AOrvString(text));
  AutoResource<ISettingsContainer> container(
      APPDDictionarySettingsContainer::Create(options.get()));
  // Read without tolerance: if the fixture model stops knowing one of these texts, the helper
  // throws here instead of quietly returning settings closer to the defaults than the tests
  // assume.
  settings->ReadFromContainer(*container, false);
  // The weight is changed directly on the setting, so the stored settings differ from the fixture
  // in more than their values.
  settings->SettingFromCodeName(AOrvString("OrvSaturation"))->SetWeight(7);
  // Done last, once everything is changed; the storage tests expect this flag to come back from
  // the stored data too.
  settings->SetImmutable();
  return settings;
}

TEST(JobSettingsStorage, EveryStorageFormReadsBackEqualSettings) {
  orv_test::TempFolder dir("orv-settings");
  std::unique_ptr<AJobSettings> original = ChangedSettings();
  CF_auto_ptr<CFURLRef> plainURL(CreateFileURL(dir.Path() + "/plain.jobsettings"));
  CF_auto_ptr<CFURLRef> packedURL(CreateFileURL(dir.Path() + "/packed.jobsettings.gz"));
  AutoResource<IDataContainer> memory(ADataContainer::Create());
  // The mode 0640 is checked on the finished file below. The packed file is created without a
  // mode, and its permissions are not looked at.
  AutoResource<IDataContainer> file(AURLDataContainer::Create(plainURL.get(), 0640));
  AutoResource<IDataContainer> packedFile(AURLDataContainer::Create(packedURL.get()));
  AutoResource<IDataContainer> packedMemory(ADataContainer::Create());
  // Four forms: plain in memory, plain in a file, and an archive over each kind. memory and file
  // keep their own holders, hence the extra true for those two entries, while the archive entries
  // take over the new reference that Create returns.
  AutoResource<IDataContainer> forms[] = {
      AutoResource<IDataContainer>(memory.get(), true),
      AutoResource<IDataContainer>(file.get(), true),
      AutoResource<IDataContainer>(AArchiveDataContainer::Create(packedMemory.get())),
      AutoResource<IDataContainer>(AArchiveDataContainer::Create(packedFile.get())),
  };
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    AutoResource<IJobSettingsStorage> storage(
        AJobSettingsDictionaryStorage::Create(forms[i].get()));
    // Store and Load go through one container, so the same object that wrote the bytes has to give
    // them back, for an archive after packing and unpacking.
    storage->Store(*original);
    // Loading starts from a default-constructed object and not from the fixture, so what compares
    // equal below has come out of the stored data.
    AJobSettings back;
    storage->Load(back);
    EXPECT_TRUE(back == *original) << "form " << i;
    // Needs its own check because operator== does not look at the flag: a mutable copy of
    // immutable settings still compares equal to them.
    EXPECT_TRUE(back.IsImmutable()) << "form " << i;
    // PageSize was set in the options and the physical size followed it. A custom size is not
    // among the model's listed sizes, so it has to be stored as a full value and not as a
    // reference to a choice.
    EXPECT_EQ("Custom.100x200mm",
              Str(back.GetSettingValue(kJobSettingPhysicalMediaSize).ToCodeString()));
  }
  struct stat info {};
  ASSERT_EQ(0, stat((dir.Path() + "/plain.jobsettings").c_str(), &info));
  EXPECT_EQ(0640u & ~static_cast<unsigned>(umask(umask(0))), info.st_mode & 0777);
  // The compressed file holds gzip data.
  std::ifstream packed(dir.Path() + "/packed.jobsettings.gz", std::ios::binary);
  // Every gzip stream begins with the bytes 0x1f 0x8b. At the end of a file get returns a negative
  // value, so a missing or empty file fails here as well.
  EXPECT_EQ(0x1f, packed.get());
  EXPECT_EQ(0x8b, packed.get());
}

TEST(JobSettingsStorage, MissingAndDamagedDataFail) {
  AutoResource<IDataContainer> empty(ADataContainer::Create());
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(empty.get()));
  AJobSettings settings;
  // A container that never got data reports not found, while the damaged texts below report a bad
  // parameter. Callers can thus tell settings that were never stored from settings that are
  // broken.
  EXPECT_THROW(storage->Load(settings), AOrvNotFoundException);

  const std::string xml =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>format</key>"
      "<string>other</string></dict></plist>";
  // A setting whose value has another type than the setting.
  const std::string wrongValue =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
      "<key>format</key><string>orv-job-settings</string><key>version</key><integer>1</integer>"
      "<key>settings</key><array><dict><key>code</key><string>PageSize</string>"
      "<key>type</key><string>paper-size</string><key>value</key><dict><key>type</key><string>int</"
      "string>"
      "<key>code</key><string>A4</string><key>int</key><integer>4</integer></dict></dict></array>"
      "</dict></plist>";
  // Each text gets further than the one before. The first does not parse, the second parses but
  // names another format, and the third has the right format and version but gives PageSize, of
  // type paper-size, a value of type int.
  const char* damaged[] = {"not a property list", xml.c_str(), wrongValue.c_str()};
  for (const char* text : damaged) {
    CF_auto_ptr<CFDataRef> data(CFDataCreate(kCFAllocatorDefault,
                                             reinterpret_cast<const UInt8*>(text),
                                             static_cast<CFIndex>(std::strlen(text))));
    AutoResource<IDataContainer> container(ADataContainer::Create(data.get()));
    AutoResource<IJobSettingsStorage> bad(AJobSettingsDictionaryStorage::Create(container.get()));
    EXPECT_THROW(bad->Load(settings), AOrvBadParameterException) << text;
    // The same bytes read through an archive are not gzip data. The failure comes from CopyData
    // itself, so the raw text is not handed on as if it had been unpacked.
    AutoResource<IDataContainer> archive(AArchiveDataContainer::Create(container.get()));
    EXPECT_THROW(CF_auto_ptr<CFDataRef>(archive->CopyData()), AOrvBadParameterException) << text;
  }
  // Compressed data cut short.
  AutoResource<IDataContainer> inner(ADataContainer::Create());
  // The archive keeps nothing but packed bytes in inner, so the test can take those bytes out,
  // shorten them and put them back beneath it.
  AutoResource<IDataContainer> archive(AArchiveDataContainer::Create(inner.get()));
  AutoResource<IJobSettingsStorage>(AJobSettingsDictionaryStorage::Create(archive.get()))
      ->Store(*FixtureSettings());
  CF_auto_ptr<CFDataRef> whole(inner->CopyData());
  // The first half still has the gzip signature, so what is tested is a stream that ends too early
  // and not the missing signature tried above.
  CF_auto_ptr<CFDataRef> half(CFDataCreate(kCFAllocatorDefault, CFDataGetBytePtr(whole.get()),
                                           CFDataGetLength(whole.get()) / 2));
  // Replaces the packed bytes under the existing archive. The next CopyData has to read inner
  // again for the cut to be noticed.
  inner->SetData(half.get());
  EXPECT_THROW(CF_auto_ptr<CFDataRef>(archive->CopyData()), AOrvBadParameterException);
  // Compressed data expanding beyond any stored settings are refused.
  {
    // 32 << 20 is 33554432 bytes, 32 MiB of zeros. They pack into a tiny fraction of that, so a
    // limit on the packed size would not catch them; the limit has to apply to the size after
    // unpacking.
    std::vector<UInt8> zeros(32u << 20);
    CF_auto_ptr<CFDataRef> big(
        CFDataCreate(kCFAllocatorDefault, zeros.data(), static_cast<CFIndex>(zeros.size())));
    AutoResource<IDataContainer> packedInner(ADataContainer::Create());
    AutoResource<IDataContainer> packed(AArchiveDataContainer::Create(packedInner.get()));
    // Storing the large data is expected to work; the refusal comes when it is read back. An
    // exception here would fail the test.
    packed->SetData(big.get());
    EXPECT_THROW(CF_auto_ptr<CFDataRef>(packed->CopyData()), AOrvBadParameterException);
  }
  // A file that is not there holds no data; a folder cannot be read.
  CF_auto_ptr<CFURLRef> missing(CreateFileURL("/nonexistent-orv/settings"));
  AutoResource<IDataContainer> none(AURLDataContainer::Create(missing.get()));
  // An absent file is an ordinary answer when reading: null, no exception. Writing below the same
  // missing folder does throw, and the next check accepts AOrvException or any class derived from
  // it.
  EXPECT_FALSE(CF_auto_ptr<CFDataRef>(none->CopyData()));
  EXPECT_THROW(none->SetData(nullptr), AOrvException);
}

TEST(DictionarySettingsContainer, EveryValidValueOfEverySettingReadsBackEqual) {
  std::unique_ptr<AJobSettings> settings = ChangedSettings();
  int checked = 0;
  for (const auto& setting : *settings) {
    // The argument true includes the values of disabled settings. ChangedSettings turns the
    // duplexer off, which disables OrvDuplex, and with false its values would drop out of this
    // check unnoticed.
    auto values = setting->GetAllValidValues(true);
    // values is a local copy, so the extra entry does not alter the setting. When the current
    // value is also a listed one it is simply checked twice.
    if (!setting->GetValue().empty())
      values.emplace(1000, setting->GetValue());  // the custom size and the title too
    for (const auto& [id, value] : values) {
      // A new dictionary for each value: with a shared one, a write that did nothing could pass by
      // reading back what an earlier round had stored.
      CF_auto_ptr<CFMutableDictionaryRef> dict(cf::CreateDictionary());
      AutoResource<ISettingsContainer> container(ADictionarySettingsContainer::Create(dict.get()));
      setting->WriteValueToContainer(*container, value);
      EXPECT_TRUE(setting->ReadValueFromContainer(*container) == value)
          << Str(setting->GetCodeName()) << " " << Str(value.ToCodeString());
      ++checked;
    }
  }
  // Keeps the loops from passing without work, for example if the settings came back with empty
  // lists of values.
  EXPECT_GT(checked, 30);
  // A stored value of another setting's type is refused.
  CF_auto_ptr<CFMutableDictionaryRef> dict(cf::CreateDictionary());
  AutoResource<ISettingsContainer> container(ADictionarySettingsContainer::Create(dict.get()));
  ASetting* mediaType = settings->SettingFromCodeName(AOrvString("MediaType"));
  settings->SettingFromCodeName(AOrvString("OutputMode"))
      ->WriteValueToContainer(*container, OrvSettingValue::IntToValue(4));
  // Puts the stored integer of OutputMode under the key of MediaType, directly in the dictionary.
  // The media type then finds a value of another type under its own name and has to throw instead
  // of converting it.
  CFDictionarySetValue(dict.get(), CFSTR("MediaType"),
                       CFDictionaryGetValue(dict.get(), CFSTR("OutputMode")));
  EXPECT_THROW(mediaType->ReadValueFromContainer(*container), AOrvBadParameterException);
  EXPECT_EQ(nullptr, ADictionarySettingsContainer::Create(nullptr));
}

TEST(SettingsContainers, CompoundReadsInOrderAndPPDGivesItsChoices) {
  orv_test::TempFolder dir("orv-settings");
  const std::string ppdPath = dir.Path() + "/test.ppd";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before ppdOpenFile reads it.
  std::ofstream(ppdPath)
      << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"T.PPD\"\n"
         "*Manufacturer: \"Orv\"\n*Product: \"(T)\"\n*ModelName: \"T\"\n*ShortNickName: \"T\"\n"
         "*NickName: \"T\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
         "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
         "*OpenUI *MediaType/Media: PickOne\n*DefaultMediaType: PhotoGlossy\n"
         "*MediaType Plain/Plain: \"\"\n*MediaType PhotoGlossy/Glossy: \"\"\n"
         "*CloseUI: *MediaType\n"
         "*OpenUI *OutputMode/Quality: PickOne\n*DefaultOutputMode: best\n"
         "*OutputMode draft/Draft: \"\"\n*OutputMode best/Best: \"\"\n*CloseUI: *OutputMode\n"
         // A choice the model does not know, and a dump only the queue may ask for.
         "*OpenUI *OrvColorMode/Color: PickOne\n*DefaultOrvColorMode: Sepia\n"
         "*OrvColorMode Sepia/Sepia: \"\"\n*CloseUI: *OrvColorMode\n"
         "*OpenUI *OrvDumpRawImage/Dump: Boolean\n*DefaultOrvDumpRawImage: True\n"
         "*OrvDumpRawImage True/Yes: \"\"\n*OrvDumpRawImage False/No: \"\"\n"
         "*CloseUI: *OrvDumpRawImage\n";
  // ppdOpenFile is how the filter opens the queue's PPD.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str());
  ASSERT_NE(nullptr, ppd);
  AutoResource<ISettingsContainer> fromPPD(APPDFileSettingsContainer::Create(ppd));
  CF_auto_ptr<CFMutableDictionaryRef> options(cf::CreateDictionary());
  cf::SetString(options.get(), "OutputMode", AOrvString("draft"));
  AutoResource<ISettingsContainer> fromJob(APPDDictionarySettingsContainer::Create(options.get()));
  // The job comes before the PPD, which decides who wins for OutputMode. The null between them
  // must be skipped, and with no writers and false the compound is read-only.
  AutoResource<ISettingsContainer> compound(
      ACompoundSettingsContainer::Create({fromJob.get(), nullptr, fromPPD.get()}, {}, false));
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  // Taken before the read, because the refused choice Sepia must leave exactly this value in
  // place.
  const ASettingValueResource colorMode = settings->GetSettingValue(AOrvString("OrvColorMode"));
  {
    ALogCapture log;
    settings->ReadFromContainer(*compound, true);
    // One line, for Sepia. The job names no dump, and the True for OrvDumpRawImage comes from the
    // PPD, where it is allowed, so it is taken without a message.
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_NE(std::string::npos, log.Lines()[0].find("\"Sepia\"")) << log.Lines()[0];
  }
  // The job says nothing about the media type, so the value falls through to the PPD default. For
  // OutputMode both have one, and the job's draft beats the PPD's best.
  EXPECT_EQ("PhotoGlossy", Str(settings->GetSettingValue(AOrvString("MediaType")).ToCodeString()));
  EXPECT_EQ("draft", Str(settings->GetSettingValue(AOrvString("OutputMode")).ToCodeString()));
  EXPECT_TRUE(settings->GetSettingValue(AOrvString("OrvColorMode")) == colorMode);
  EXPECT_TRUE(
      OrvSettingValue::ValueToBool(settings->GetSettingValue(AOrvString("OrvDumpRawImage"))));
  // The same containers read without tolerance: Sepia is now an error and not just a logged line.
  EXPECT_THROW(FixtureSettings()->ReadFromContainer(*compound, false), AOrvBadParameterException);
  EXPECT_THROW(compound->SetValueForKey(AOrvString("OutputMode"), CFSTR("best")),
               AOrvInternalException);
  EXPECT_THROW(fromPPD->SetValueForKey(AOrvString("OutputMode"), CFSTR("best")),
               AOrvInternalException);
  // A marked choice wins over the PPD default.
  ppd_choice_t* plain = nullptr;
  for (int g = 0; g < ppd->num_groups; ++g)
    for (int o = 0; o < ppd->groups[g].num_options; ++o)
      for (int c = 0; c < ppd->groups[g].options[o].num_choices; ++c)
        if (std::string(ppd->groups[g].options[o].choices[c].choice) == "Plain")
          plain = &ppd->groups[g].options[o].choices[c];
  ASSERT_NE(nullptr, plain);
  // Sets the mark directly and leaves the PPD's default at PhotoGlossy, so the next read can tell
  // which of the two is used.
  plain->marked = 1;
  CF_auto_ptr<CFTypeRef> marked(fromPPD->CopyValueForKey(AOrvString("MediaType")));
  EXPECT_TRUE(CFEqual(marked.get(), CFSTR("Plain")));
  // This PPD has no PageSize option. Null stands for no value here, which is what lets a compound
  // go on to its next reader.
  EXPECT_FALSE(CF_auto_ptr<CFTypeRef>(fromPPD->CopyValueForKey(AOrvString("PageSize"))));
  // Both go before ppdClose. The PPD container does not own the PPD, and the compound retains that
  // container, so dropping fromPPD alone would leave one alive over a closed PPD.
  fromPPD.reset();
  compound.reset();
  ppdClose(ppd);
#pragma GCC diagnostic pop
  EXPECT_EQ(nullptr, APPDFileSettingsContainer::Create(nullptr));

  // Writes go to the writers (and the first reader when asked).
  CF_auto_ptr<CFMutableDictionaryRef> a(cf::CreateDictionary()), b(cf::CreateDictionary());
  AutoResource<ISettingsContainer> first(ADictionarySettingsContainer::Create(a.get()));
  AutoResource<ISettingsContainer> sink(ADictionarySettingsContainer::Create(b.get()));
  // first is a reader and sink a writer. One SetValueForKey reaches both dictionaries because of
  // the true; with false, a would stay empty and its count would be 0.
  AutoResource<ISettingsContainer> both(
      ACompoundSettingsContainer::Create({first.get()}, {sink.get()}, true));
  both->SetValueForKey(AOrvString("K"), CFSTR("v"));
  EXPECT_EQ(1, CFDictionaryGetCount(a.get()));
  EXPECT_EQ(1, CFDictionaryGetCount(b.get()));
}

TEST(JobSettingsCache, ModelCacheInTheBundleIsReadImmutableAndPathsStayInside) {
  orv_test::TempFolder dir("orv-settings");
  const std::string bundle = dir.Path() + "/T.driver";
  const std::string resources = bundle + "/Contents/Resources";
  ASSERT_EQ(0, std::system(("mkdir -p '" + resources + "/JobSettings'").c_str()));
  std::ofstream(bundle + "/Contents/Info.plist")
      << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
         "<string>com.orv.test</string></dict></plist>";
  // The slash in the model name becomes an underscore, so Settings/Test stays one file name within
  // JobSettings and does not add a folder level.
  const AOrvString cachePath =
      JobSettingsCacheUtility::GetCachePathForModel(AOrvString("Settings/Test"));
  EXPECT_EQ("JobSettings/Settings_Test.jobsettings", Str(cachePath));
  std::unique_ptr<AJobSettings> original = ChangedSettings();
  {
    CF_auto_ptr<CFURLRef> url(CreateFileURL(resources + "/" + Str(cachePath)));
    // The layers of a cache file: dictionary storage writes into the archive, which packs into the
    // file. CreateJobSettings is given the path alone, so it has to read the file through matching
    // layers.
    AutoResource<IDataContainer> file(AURLDataContainer::Create(url.get()));
    AutoResource<IDataContainer> archive(AArchiveDataContainer::Create(file.get()));
    AutoResource<IJobSettingsStorage>(AJobSettingsDictionaryStorage::Create(archive.get()))
        ->Store(*original);
  }
  CF_auto_ptr<CFURLRef> bundleURL(CreateFileURL(bundle));
  CF_auto_ptr<CFBundleRef> cfBundle(CFBundleCreate(kCFAllocatorDefault, bundleURL.get()));
  ASSERT_TRUE(cfBundle);
  std::unique_ptr<AJobSettings> cached(
      JobSettingsCacheUtility::CreateJobSettings(cachePath, ABundle(cfBundle.get())));
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->IsImmutable());
  EXPECT_TRUE(*cached == *original);

  // Capturing starts after the successful load, so the count below covers the three failing paths
  // and nothing else.
  ALogCapture log;
  // A file that does not exist, a path that climbs out with .., and an empty path. All of them
  // give null and no exception, so a caller can treat them alike as having no cache.
  for (const char* path : {"JobSettings/None.jobsettings", "../T.driver/Contents/Info.plist", ""})
    EXPECT_EQ(nullptr, JobSettingsCacheUtility::CreateJobSettings(AOrvString(path), cfBundle.get()))
        << path;
  // The three failures are not equally loud: exactly one of them is logged.
  EXPECT_EQ(1u, log.Lines().size());
}

}  // namespace
