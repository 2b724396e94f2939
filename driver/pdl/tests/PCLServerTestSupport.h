#pragma once
// Shared pieces of the PCL server tests: a model whose command templates
// each name their key and their markers, job settings built in code, and
// servers made through their factory.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "driver/pdl/PDLServer/APDLServer.h"
#include "driver/pdl/PDLServer/PCLCommandKeys.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"

#include "tests/support/PrinterInformationDouble.h"

namespace pcl_test {

using namespace com_orv_cups_tessel1_util_1_0;

inline ABuffer Bytes(const std::string& text) { return ABuffer(text.data(), text.size()); }
inline std::string Text(const ABuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Printable form of bytes: printable ASCII as is, everything else <hh>.
inline std::string Show(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '<') {
      out += static_cast<char>(c);
    } else {
      out += '<';
      out += digits[c >> 4];
      out += digits[c & 15];
      out += '>';
    }
  }
  return out;
}

// A model whose templates are given by the test; a key without one throws
// as the attribute tree does.
class TemplateModel : public orv_test::ListedPrinterInformation {
 public:
  ABuffer GetPDLString(const AOrvString& key) const override {
    std::string const name = key.GetCString();
    const auto found = templates.find(name);
    if (found == templates.end()) {
      throw AOrvNotFoundException("no template " + name);
    }
    return Bytes(found->second);
  }
  std::map<std::string, std::string> templates;
};

// The key of the UTC born-on date, which no server registers.
inline constexpr const char* kUnregisteredBornOnKey = "pdl-born-on-date-gmt";

// The fixture's templates: every key's template is its own short name with
// as many distinct markers as its handler fills ("mt(<1>)"; none for a key
// whose handler reads no template of its own), every sub-key's its name in
// brackets ("[tray-one]").
inline std::map<std::string, std::string> FixtureTemplates() {
  std::map<std::string, std::string> t;
  auto markers = [](int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += "<$%" + std::to_string(i) + "%$>";
    return out;
  };
  auto add = [&](const APCLCommandKey& k) {
    if (k.parameters < 0) return;  // no template of its own, or the model's
    std::string const name = std::string(k.key).substr(4);
    t[k.key] = name + "(" + markers(k.parameters) + ")";
  };
  for (const APCLCommandKey& k : kPCLCommandKeys) add(k);
  for (const APCLCommandKey& k : kTVXPCLCommandKeys) add(k);
  // The UTC born-on key, which the TVX server's born-on handler also
  // answers though no server registers it.
  add({kUnregisteredBornOnKey, 1});
  for (const char* sub : {"pdl-media-size-perf-skip",
                          "pdl-media-source-tray-one-banner",
                          "pdl-media-source-tray-one",
                          "pdl-media-source-tray-two",
                          "pdl-media-source-hagaki",
                          "pdl-media-source-manual-feed",
                          "pdl-media-source-auto-pick-disabled",
                          "pdl-media-source-auto-select",
                          "pdl-media-source-upper-then-lower",
                          "pdl-media-source-lower-then-upper",
                          "pdl-media-source-photo-tray",
                          "pdl-media-source-cd-tray",
                          "pdl-duplex-mode-automatic",
                          "pdl-color-space-sRGB",
                          "pdl-color-space-AdobeRGB",
                          "pdl-color-space-ColorSync-ICM",
                          "pdl-print-quality-best",
                          "pdl-minimize-bottom-margin-on",
                          "pdl-minimize-bottom-margin-off",
                          "pdl-page-orientation-portrait",
                          "pdl-page-orientation-landscape",
                          "pdl-page-orientation-reverse-portrait",
                          "pdl-page-orientation-reverse-landscape",
                          "pdl-media-sensor-on-off-on",
                          "pdl-media-sensor-on-off-off",
                          "pdl-media-sensor-quessel-on-off-on",
                          "pdl-media-sensor-quessel-on-off-off",
                          "pdl-quiet-mode-on",
                          "pdl-quiet-mode-off"}) {
    t[sub] = std::string("[").append(sub + 4).append("]");
  }
  // The model's own version of a sub-key that is also a key.
  t["pdl-media-source-preload"] = "[media-source-preload]";
  t["pdl-media-source-auto-pick"] = "[media-source-auto-pick]";
  return t;
}

// Job settings built in code: the required settings with plain values,
// the optional ones only when a test sets them.
class JobBuilder {
 public:
  JobBuilder() {
    Size("Letter", 612, 792);
    Type("Plain");
    Source("Tray1");
    Int(kJobSettingColorMode, 1);
  }
  JobBuilder& Size(const char* code, double width, double length, bool custom = false,
                   bool borderless = false, bool banner = false) {
    auto* size = new APaperSize();
    size->SetPaperRect(PMRect{0, 0, length, width});
    size->SetPageRect(PMRect{0, 0, length, width});
    size->SetCustom(custom);
    size->SetBorderless(borderless);
    size->SetBanner(banner);
    size->SetCodeString(AOrvString(code));
    const ASettingValueResource value(size);
    Put(kJobSettingPaperSize, APaperSize::kTypeName, value);
    Put(kJobSettingPhysicalMediaSize, APaperSize::kTypeName, value);
    return *this;
  }
  JobBuilder& Type(const char* code) {
    auto* type = new APaperType();
    type->SetCodeString(AOrvString(code));
    Put(kJobSettingMediaType, APaperType::kTypeName, ASettingValueResource(type));
    return *this;
  }
  JobBuilder& Source(const char* code) {
    auto* source = new APaperSource();
    source->SetCodeString(AOrvString(code));
    Put(kJobSettingPaperSource, APaperSource::kTypeName, ASettingValueResource(source));
    return *this;
  }
  JobBuilder& Profile(std::int32_t id) {
    auto* profile = new AColorSyncProfile();
    profile->SetProfileID(id);
    profile->SetCodeString(AOrvString(std::to_string(id).c_str()));
    Put(kJobSettingColorSyncProfile, AColorSyncProfile::kTypeName, ASettingValueResource(profile));
    return *this;
  }
  JobBuilder& Int(JobSetting index, std::int32_t value) {
    Put(index, AIntegerValue::kTypeName, OrvSettingValue::IntToValue(value));
    return *this;
  }
  // An integer level whose default differs from its value.
  JobBuilder& Level(JobSetting index, std::int32_t value, std::int32_t defaultValue) {
    Put(index, AIntegerValue::kTypeName, OrvSettingValue::IntToValue(value),
        OrvSettingValue::IntToValue(defaultValue));
    return *this;
  }
  JobBuilder& Bool(JobSetting index, bool value) {
    Put(index, ABooleanValue::kTypeName, OrvSettingValue::BoolToValue(value));
    return *this;
  }
  // Duplex binding on the side (tumble mode 2) with the given feed.
  JobBuilder& Duplex(std::int32_t feed) {
    return Int(kJobSettingDuplex, 2).Int(kJobSettingDuplexFeed, feed);
  }

  std::unique_ptr<AJobSettings> Build() const {
    auto settings = std::make_unique<AJobSettings>();
    for (const auto& [index, entry] : fSettings) {
      auto setting = std::make_unique<ASetting>(AJobSettings::IndexCodeName(index), AOrvString(),
                                                AOrvString(entry.type.c_str()));
      setting->AddValidValue(entry.value);
      if (!(entry.defaultValue == entry.value)) setting->AddValidValue(entry.defaultValue);
      setting->SetDefaultValue(entry.defaultValue);
      setting->StoreValue(entry.value);
      settings->AddSetting(std::move(setting));
    }
    return settings;
  }

 private:
  struct Entry {
    std::string type;
    ASettingValueResource value;
    ASettingValueResource defaultValue;
  };
  void Put(JobSetting index, const char* type, const ASettingValueResource& value) {
    Put(index, type, value, value);
  }
  void Put(JobSetting index, const char* type, const ASettingValueResource& value,
           const ASettingValueResource& defaultValue) {
    fSettings[index] = Entry{type, value, defaultValue};
  }
  std::map<JobSetting, Entry> fSettings;
};

using ServerPtr = AutoResource<IPDLServer>;

// The server of class `className` made through the family's registry.
inline ServerPtr MakeServer(const char* className, IPrinterInformation& model,
                            AJobSettings& settings) {
  ACRPDLServerEnvir::AConstructParam param{&model, &settings};
  KeyClassFactoryProtocol* factory = ACRPDLServer::CRFindFactory(className);
  return ServerPtr(static_cast<ACRPDLServer*>(factory->Create(&param)));
}

// A case of a table: the bytes `key` gives after `arrange`.
using Arrange = std::function<void(TemplateModel&, JobBuilder&)>;

struct Case {
  const char* name;
  const char* key;
  Arrange arrange;
  std::string expected;
};

inline std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

class PCLServerFixture : public testing::Test {
 protected:
  // The model's plain answers; a case changes what it needs.
  static void Defaults(TemplateModel& model) {
    model.templates = FixtureTemplates();
    model.Answer("ModelSupportsBornOnDate", true)
        .Answer("GetPCLMediaSize", 2L)
        .Answer("GetInputResolutionForJob", PMResolution{600, 300})
        .Answer("GetNeedsToSendMargins", false)
        .Answer("GetPCLMediaTypeForPrinter", 4L)
        .Answer("GetPCLTVXMediaDriverwareType", 0x10102L)
        .Answer("PersistentDryTime", false)
        .Answer("ModelSupportsAutoWidthSensor", true)
        .Answer("GetOverspraySizes", PMRect{24, 60, 96, 60})
        .Answer("GetAdjustedPrintQualityForPCL", static_cast<PrintQualityMode>(8))
        .Answer("GetPDLCommandKeyForPrintQuality", AOrvString("pdl-print-quality-best"))
        .Answer("GetPensInUseForJob", kInstalledPens2)
        .Answer("GetBlackOutputResolutionForJob", PMResolution{600, 600})
        .Answer("GetBlackOutputLevelsForJob", 2L)
        .Answer("GetCMYOutputResolutionForJob", PMResolution{300, 300})
        .Answer("GetCMYOutputLevelsForJob", 4L)
        .Answer("GetOrvProductType", 1L)
        .Answer("GetVertSkipUnitForPCL", static_cast<unsigned short>(600))
        .Answer("GetMaxRasterWidthForResolution", 5100ul)
        .Answer("GetRasterFlushBufferSize", 0L);
  }

  // The bytes `key` gives after `arrange`, or the message of its error.
  std::string Run(const char* className, const char* key, const Arrange& arrange,
                  const ADictionary* parameters = nullptr) {
    TemplateModel model;
    Defaults(model);
    JobBuilder job;
    if (arrange) arrange(model, job);
    std::unique_ptr<AJobSettings> settings = job.Build();
    ServerPtr server = MakeServer(className, model, *settings);
    if (parameters != nullptr) server->SetPDLParameters(*parameters);
    try {
      return Text(server->GetPDL(AOrvString(key)));
    } catch (const std::exception& error) {
      return std::string("error: ") + error.what();
    }
  }

  void Check(const char* className, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(Show(Run(className, c.key, c.arrange)), Show(c.expected)) << c.name;
    }
  }
};

inline Arrange Model(std::function<void(TemplateModel&)> f) {
  return [f](TemplateModel& m, JobBuilder&) { f(m); };
}
inline Arrange Job(std::function<void(JobBuilder&)> f) {
  return [f](TemplateModel&, JobBuilder& j) { f(j); };
}

}  // namespace pcl_test
