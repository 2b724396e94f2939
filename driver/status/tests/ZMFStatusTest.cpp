// The ZMF road over a counting fake accessor: the session cache of the
// source and its last known values, the printer status (source, Bluetooth,
// pens configuration, drop volumes) and the interpreter's check sequence
// over the sample model Tessel_H840 (ink supplies).

#include <gtest/gtest.h>

#include "driver/io/IConnectionInfo.h"
#include "driver/io/IIOConnection.h"
#include "driver/process/ADefaults.h"
#include "driver/status/AZMFPrinterStatus.h"
#include "driver/status/AZMFStatusInterpreter.h"
#include "driver/status/pens/IPens.h"
#include "driver/status/tests/ZMFTestSupport.h"
#include "platform/cf/CFDate.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AutoResource.h"
#include "tests/support/ModelTestSupport.h"
#include "tests/support/PrinterInformationDouble.h"

namespace status_test {
namespace {

// Tests the ZMF status in layers: the key/value source, the printer status that reads through it,
// and the interpreter that turns the values into one record. The fixtures derive from one another
// in that order, each adding an object over the last. A CountingAccessor plays the device: Answer
// sets what it reports, and its counters show sessions begun and keys asked. Values are kept for a
// session, so a changed answer is seen only after Reset on the source, or Update or a new
// Initialize on the status. The small string helpers build plist fragments that Plist turns into
// dictionaries.
std::string Str(const char* key, const char* value) {
  return std::string("<key>") + key + "</key><string>" + value + "</string>";
}
// An empty list still writes the key, with an empty array. The check sequence table relies on this
// to tell an empty sequence from an absent one.
std::string Strings(const char* key, std::vector<const char*> values) {
  std::string out = std::string("<key>") + key + "</key><array>";
  for (const char* v : values) out += std::string("<string>") + v + "</string>";
  return out + "</array>";
}
// Fragments can be joined by +: Int("a", 1) + Int("b", 2) gives one dictionary body with two
// entries.
std::string Int(const char* key, long value) {
  return std::string("<key>") + key + "</key><integer>" + std::to_string(value) + "</integer>";
}

TEST(DictionaryKeyValueInfo, StoreKeepsOtherKeysAndSkipsNull) {
  ADictionaryKeyValueInfo source;
  source.StoreData(Plist(Int("a", 1) + Int("b", 2)));
  ADictionary update = Plist(Int("b", 3));
  // The update carries b = 3 and a null for a. Afterwards a must still be 1 and b must be 3, so
  // storing merges key by key and a null does not erase what was there.
  update.SetDataAsCFType(AOrvString("a"), kCFNull);
  source.StoreData(update);
  long value = 0;
  FromCFType(source.GetValueForKey(AOrvString("a")), value);
  EXPECT_EQ(value, 1);
  FromCFType(source.GetValueForKey(AOrvString("b")), value);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(source.GetValueForKey(AOrvString("c")), nullptr);
  source.Reset();
  EXPECT_FALSE(source.ContainsKey(AOrvString("b")));
}

// The accessor belongs to the fixture and is lent to the sources through Unowned. Sources are
// locals of the test bodies, so they are gone before it is.
class ZMFSource : public ::testing::Test {
 protected:
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_H840");
  CountingAccessor accessor;
};

TEST_F(ZMFSource, AsksEachKeyOncePerSessionAndRemembersTheLastValue) {
  // The empty ADictionary is the engine input and the model info supplies the configuration; the
  // two flags below show what of this reached the accessor.
  AZMFKeyValueInfo source(AOrvString("usb://x"), *info, ADictionary(), Unowned(accessor));
  ASSERT_TRUE(source.ZMFInfoSupported());
  EXPECT_TRUE(accessor.hadConfiguration);
  EXPECT_FALSE(accessor.hadEngineInput);  // an empty input goes as null
  accessor.Answer(Plist(Int("state", 7)));
  // A missing key is remembered as well: this call and the next one together ask the accessor for
  // "absent" once.
  EXPECT_FALSE(source.ContainsKey(AOrvString("absent")));
  EXPECT_EQ(source.GetValueForKey(AOrvString("absent")), nullptr);
  EXPECT_TRUE(source.ContainsKey(AOrvString("state")));
  source.GetValueForKey(AOrvString("state"));
  EXPECT_EQ(accessor.Asked("absent"), 1);
  EXPECT_EQ(accessor.Asked("state"), 1);
  source.Reset();
  // Only the Reset counts as a session here; building the source and reading from it began none
  // that the accessor counts.
  EXPECT_EQ(accessor.sessions, 1);
  accessor.Answer(ADictionary());  // the device stops reporting "state"
  long value = 0;
  // The new session asks for "state" again, which brings its count to 2, gets nothing, and falls
  // back on the 7 of the session before. "absent" never had a value, so it stays null although it
  // is asked again too.
  FromCFType(source.GetValueForKey(AOrvString("state")), value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(accessor.Asked("state"), 2);
  EXPECT_EQ(source.GetValueForKey(AOrvString("absent")), nullptr);
  EXPECT_EQ(accessor.Asked("absent"), 2);
}

TEST_F(ZMFSource, WithoutAProcessorNothingIsReported) {
  // Mode 0 lets the creation fail, mode 1 has the accessor refuse, and mode 2 passes no accessor
  // at all. In each the source must answer null and take a Reset without beginning a session.
  for (int mode = 0; mode < 3; ++mode) {
    CountingAccessor failing;
    failing.failCreate = mode == 0;
    failing.refuse = mode == 1;
    AZMFKeyValueInfo source(AOrvString("usb://x"), *info, ADictionary(),
                            mode == 2 ? nullptr : Unowned(failing));
    EXPECT_FALSE(source.ZMFInfoSupported());
    EXPECT_EQ(source.GetValueForKey(AOrvString("state")), nullptr);
    source.Reset();
    EXPECT_EQ(failing.sessions, 0);
  }
  // A model without a status configuration.
  orv_test::MgrPtr bare = orv_test::LoadModels("<Bare/>");
  orv_test::InfoPtr bareInfo = orv_test::MakeInfo(*bare, "Bare");
  // The accessor is a working one this time, so the lack of support comes from the model alone.
  AZMFKeyValueInfo source(AOrvString("usb://x"), *bareInfo, ADictionary(), Unowned(accessor));
  EXPECT_FALSE(source.ZMFInfoSupported());
}

TEST_F(ZMFSource, ReleasesItsProcessor) {
  {
    ADictionary input = Plist(Str("PaperSourceCodeName", "Tray"));
    AZMFKeyValueInfo source(AOrvString("usb://x"), *info, input, Unowned(accessor));
    EXPECT_TRUE(accessor.hadEngineInput);
  }
  // Read after the block closes, because the destructor of the source is what gives the processor
  // back.
  EXPECT_EQ(accessor.released, 1);
}

class ZMFPrinterStatus : public ZMFSource {
 protected:
  // Does not initialize the status, so that tests can look at it before InitializeStatusInfo; they
  // call Initialize themselves.
  ZMFPrinterStatus() {
    connection.accessor = &accessor;
    // ADefaults is one shared instance, so this mark stays set for tests that run later in the
    // process.
    com_orv_cups_tessel1_util_1_0::ADefaults::Instance().fLoaded = true;
  }
  void Initialize() { status.InitializeStatusInfo(connection, *info); }
  AZMFPrinterStatus& status =
      *ABasicClassFactory<AZMFPrinterStatus, KeyClassFactoryProtocol>::CreateObject(nullptr);
  PlainConnection connection;
  // status is a reference to a counted object and is not destroyed by itself. The body of the
  // destructor runs before the members go, so the connection and the accessor still exist during
  // Release.
  ~ZMFPrinterStatus() override { status.Release(); }
};

TEST_F(ZMFPrinterStatus, ConstantAnswersInEveryState) {
  // Round 0 asks a status that was never initialized and round 1 an initialized one. Initialize
  // ends both rounds, so it also runs once on a status that already has a source.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(status.GetCartridgeID(3), 0);
    EXPECT_EQ(status.GetMaxResId(), -1);
    EXPECT_EQ(status.GetNextDynamicCounterRequest(round == 0), -1);
    EXPECT_FALSE(status.GetIOBusy());
    Initialize();
  }
  EXPECT_EQ(status.GetPrinterURI(), "usb://Orv/Tessel");
  EXPECT_EQ(status.GetConnectionType(), 2);
  EXPECT_NE(status.GetPenRegistry(), nullptr);
}

TEST_F(ZMFPrinterStatus, BluetoothGetsNoSourceButBluetoothInLowerCaseDoes) {
  EXPECT_FALSE(status.GetStatusSupported());
  // Without a source GetSnapshot throws, while GetStatusSupported just answers false.
  EXPECT_EQ(MessageOf([&] { status.GetSnapshot(); }), "Status is not initialized");
  connection.name = "Bluetooth";
  Initialize();
  EXPECT_FALSE(status.GetStatusSupported());
  EXPECT_NO_THROW(status.Update());
  // Starts filled to show that the vector is emptied even when there is no source to read from.
  std::vector<long> volumes{1, 2};
  status.GetDropVolForPens(volumes);
  EXPECT_TRUE(volumes.empty());
  EXPECT_EQ(status.GetPenConfigFromDevice(), nullptr);
  // The comparison of the name respects case: "Bluetooth" gets no source, "bluetooth" is treated
  // like other connections.
  connection.name = "bluetooth";
  Initialize();
  EXPECT_TRUE(status.GetStatusSupported());
  EXPECT_EQ(accessor.createdFor, "usb://Orv/Tessel");
}

// A job's I/O connection of one connection type, without a chain.
class NamedConnectionInfo : public IConnectionInfo {
 public:
  explicit NamedConnectionInfo(const char* name) : fName(name) {}
  AOrvString GetConnectionNameString() const override { return AOrvString(fName); }
  AOrvString GetXMLKeyString() const override { return AOrvString(fName); }
  AOrvString GetDescriptionString() const override { return AOrvString(); }
  AOrvString GetURISchemeString() const override { return AOrvString(); }
  AOrvString GetModelKeyString() const override { return AOrvString("="); }
  AOrvString DecorateModelName(const AOrvString& model) const override { return model; }
  // Differs from the 2 that PlainConnection gives, so a test can tell which connection the type
  // was taken from.
  std::int32_t GetType() const override { return 5; }

 private:
  // Keeps the pointer and copies nothing, so the name has to outlive the object; the tests pass
  // string literals.
  const char* fName;
};

// Lives on the stack of a test. Retain and Release therefore count nothing and return 1, so no
// release can delete it.
class FakeIOConnection : public IIOConnection {
 public:
  FakeIOConnection(const char* name, const char* uri) : fInfo(name), fURI(uri) {}
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void InitializeForJob(ABucket&, const AOrvString&, IStatusInterpreter*) override {}
  void OpenIO(ABucket&) override {}
  void CloseIO(ABucket&) override {}
  IIOInterface* GetIOInterface() override { return nullptr; }
  const IConnectionInfo* GetConnectionInfo() const override { return &fInfo; }
  AOrvString GetIOInterfaceXMLFactoryKey() const override { return AOrvString(); }
  ABundle GetDriverBundle() const override { return ABundle(); }
  AOrvString GetPrinterModel() const override { return AOrvString("Tessel H840"); }
  AOrvString GetPrinterURIString() const override { return AOrvString(fURI); }
  CFDictionaryRef GetPrinterAddressDictionary() const override { return nullptr; }

 private:
  NamedConnectionInfo fInfo;
  const char* fURI;
};

TEST_F(ZMFPrinterStatus, TheJobsIOConnectionGivesTypeURIAndTheDeviceModelAccessor) {
  struct Case {
    const char* name;
    const char* uri;
    // A source can exist without support: the file URI gets a source, so GetSnapshot does not
    // throw, but no status processor, so GetStatusSupported is false.
    bool source;     // a key/value source was made
    bool supported;  // the accessor made a status processor
  };
  for (Case c : {Case{"Bluetooth", "usb://Orv/Tessel", false, false},
                 Case{"USB", "file:///tmp/no-device", true, false},
                 Case{"USB", "usb://Orv/Tessel", true, true}}) {
    SCOPED_TRACE(std::string(c.name) + " " + c.uri);
    // Each row gets a new object, so no source or last known value of the row before can show
    // through.
    AZMFPrinterStatus& fresh =
        *ABasicClassFactory<AZMFPrinterStatus, KeyClassFactoryProtocol>::CreateObject(nullptr);
    FakeIOConnection io(c.name, c.uri);
    IPrinterStatus& asInterface = fresh;
    // The call goes through the interface with the static type IIOConnection, the way the job
    // hands over its connection.
    asInterface.InitializeStatusInfo(static_cast<IIOConnection&>(io), *info);
    EXPECT_EQ(fresh.GetConnectionType(), 5);
    EXPECT_EQ(fresh.GetPrinterURI(), c.uri);
    EXPECT_EQ(fresh.GetStatusSupported(), c.supported);
    // MessageOf gives "no exception" when the call returns normally, so both outcomes are compared
    // as text.
    EXPECT_EQ(MessageOf([&] { fresh.GetSnapshot(); }),
              c.source ? "no exception" : "Status is not initialized");
    fresh.Update();  // a session of the device-model accessor, or nothing
    fresh.Release();
  }
}

TEST_F(ZMFPrinterStatus, DropVolumesReplaceWhatTheVectorHeld) {
  Initialize();
  accessor.Answer(
      Plist("<key>drop-volumes</key><array><integer>4</integer><integer>5</integer></array>"));
  // The 9 must be gone afterwards: the result is 4, 5 and not 9, 4, 5.
  std::vector<long> volumes{9};
  status.GetDropVolForPens(volumes);
  EXPECT_EQ(volumes, (std::vector<long>{4, 5}));
  // A new session without the key reads the last known value; a mistyped
  // value gives nothing.
  status.Update();
  accessor.Answer(ADictionary());
  status.GetDropVolForPens(volumes);
  EXPECT_EQ(volumes, (std::vector<long>{4, 5}));
  status.Update();
  // Set after Update and still seen in that session, as the key is asked when it is first read. A
  // plain integer where an array belongs empties the vector and does not bring back 4, 5.
  accessor.Answer(Plist("<key>drop-volumes</key><integer>3</integer>"));
  status.GetDropVolForPens(volumes);
  EXPECT_TRUE(volumes.empty());
}

// With withVolume false the volume argument is ignored and the pen is written with its colour
// only.
std::string Supply(const char* color, long volume, bool withVolume = true) {
  return std::string("<dict><key>color</key><string>") + color + "</string>" +
         (withVolume ? Int("drop-volume", volume) : "") + "</dict>";
}

TEST_F(ZMFPrinterStatus, PensConfigurationFromTheDevice) {
  Initialize();
  IPensConfigRegistry* configs = info->GetPensConfigRegistry();
  ASSERT_NE(configs, nullptr);
  // Known pens and one unknown; a pen without a drop volume joins the set.
  accessor.Answer(Plist("<key>supplies-configuration</key><array>" + Supply("kPenColorK", 11) +
                        Supply("kPenColorUnknown", 3) + Supply("kPenColorCMY", 0, false) +
                        "</array>"));
  IPensConfig* config = status.GetPenConfigFromDevice();
  ASSERT_NE(config, nullptr);
  // The unknown pen is passed over without spoiling the rest: K keeps its 11. The CMY pen has no
  // drop volume, so its dye C reads -1.
  EXPECT_EQ(config->GetDropVolumeForDye(AOrvString("K")), 11);
  EXPECT_EQ(config->GetDropVolumeForDye(AOrvString("C")), -1);
  // The device's configuration wins over the job's default, which stands
  // only while the device reports none.
  IPensConfig* other = configs->GetPensConfigForInstalledPens(kInstalledPens1);
  status.SetDefaultPensConfig(other);
  // Both configurations are present at this point, and the one read from the device must be
  // returned.
  EXPECT_EQ(status.GetPensConfig(), config);
  accessor.Answer(ADictionary());
  status.Update();
  status.Update();  // the last known configuration ages out only with new values
  accessor.Answer(
      Plist("<key>supplies-configuration</key><array>" + Supply("kPenColorNone", 1) + "</array>"));
  status.Update();
  status.SetDefaultPensConfig(other);
  // kPenColorNone alone makes no configuration of the device, so the job's default is returned at
  // last.
  EXPECT_EQ(status.GetPensConfig(), other);
  // A mistyped colour ends with no configuration.
  accessor.Answer(Plist("<key>supplies-configuration</key><array><dict>" + Int("color", 1) +
                        "</dict></array>"));
  status.Update();
  status.Update();
  // The colour arrives as an integer. The whole configuration is dropped, and the one known from
  // earlier sessions is not used in its place.
  EXPECT_EQ(status.GetPenConfigFromDevice(), nullptr);
}

TEST_F(ZMFPrinterStatus, APenWithTwoDyesGetsTheVolumeOnBoth) {
  // Has to come before Initialize, which hands *info to the status; the pens are looked up in that
  // model's registry.
  info = orv_test::MakeInfo(*mgr, "Tessel_C620");  // pens K and CMY
  Initialize();
  accessor.Answer(Plist("<key>supplies-configuration</key><array>" + Supply("kPenColorK", 7) +
                        Supply("kPenColorCMY", 9) + "</array>"));
  IPensConfig* config = status.GetPenConfigFromDevice();
  ASSERT_NE(config, nullptr);
  // One entry of 9 for the CMY pen must be read back as 9 for C, for M and for Y.
  for (const char* dye : {"C", "M", "Y"})
    EXPECT_EQ(config->GetDropVolumeForDye(AOrvString(dye)), 9);
}

class ZMFInterpreter : public ZMFPrinterStatus {
 protected:
  ZMFInterpreter() {
    // Clears the shared defaults, so a cancel time stored by another test cannot turn canceling
    // into busy.
    com_orv_cups_tessel1_util_1_0::ADefaults::Instance().fDictionary = ADictionary();
    // The interpreter is built over status, so status gets its source first.
    Initialize();
    AStatusInterpreterBase::AConstructParam param{&status, info.get()};
    interpreter.reset(
        ABasicClassFactory<AZMFStatusInterpreter, KeyClassFactoryProtocol>::CreateObject(&param));
  }
  // Each call starts from a new source, without last known values.
  PrinterStatusInfo Interpret(const std::string& keys) {
    Initialize();
    // The answer must be set before UpdateStatus, which does the asking; GetStatus returns the
    // record that poll produced.
    accessor.Answer(Plist(keys));
    interpreter->UpdateStatus();
    return interpreter->GetStatus();
  }
  PrinterStatusInfo Tag(const char* tag) {
    return info->GetPrinterStateEventForTag(AOrvString(tag));
  }
  // The cartridge type is fixed to the one the test rows report as supplies-type, so both sides
  // name the same record.
  PrinterStatusInfo Cartridges(const char* state, std::vector<const char*> colors) {
    AArray tags;
    for (const char* c : colors) tags.Append(AOrvString(c).GetCFString());
    return info->GetMultipleCartridgeStatus(AOrvString("kCartridgeTypeInkSupply"),
                                            AOrvString(state), tags);
  }
  // As a member of the derived class it is destroyed before the base destructor releases status,
  // which it was built over.
  AutoResource<AZMFStatusInterpreter> interpreter;
};

TEST_F(ZMFInterpreter, TheCheckSequence) {
  // Common ground for the rows: four ink supplies on a printer that is printing. Rows add a
  // printer-state of their own to override that.
  std::string const supplies = Str("supplies-type", "kCartridgeTypeInkSupply") +
                               Int("supplies-count", 4) + Str("printer-state", "kPrintingState");
  // One missing supply on a working printer is expected as its usual record with the event type
  // lowered to normal. When the printer state is kOutOfInkState the same record keeps its own
  // type.
  PrinterStatusInfo lowered = Cartridges("kCartridgeStateNotInstalled", {"kPenColorC"});
  lowered.eventType = kNormalEventType;
  struct Case {
    const char* name;
    std::string keys;
    // A default PrinterStatusInfo stands for a poll that reported nothing. Missing supplies are
    // weighed against the count: one of 4 gives the record for that cartridge, 4 of 4 give
    // kNoInkSuppliesInstalledStatus.
    PrinterStatusInfo want;
  } const cases[] = {
      {"idle then a jam", Strings("check-sequence", {"kIdleState", "kPaperJamState"}),
       Tag("kPaperJamState")},
      {"a bad tag is skipped", Strings("check-sequence", {"kNoSuchState", "kIdleState"}),
       Tag("kIdleState")},
      {"no sequence", "", PrinterStatusInfo()},
      {"an empty sequence", Strings("check-sequence", {}), PrinterStatusInfo()},
      {"a missing supply is lowered, then reported",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus", "kReportSuppliesStatus"}) +
           supplies + Strings("missing-supplies", {"kPenColorC"}),
       lowered},
      {"a missing supply while out of ink keeps its event",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus"}) + supplies +
           Str("printer-state", "kOutOfInkState") + Strings("missing-supplies", {"kPenColorC"}),
       Cartridges("kCartridgeStateNotInstalled", {"kPenColorC"})},
      {"every supply missing",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus"}) + supplies +
           Str("printer-state", "kOutOfInkState") +
           Strings("missing-supplies", {"kPenColorC", "kPenColorM", "kPenColorY", "kPenColorK"}),
       Tag("kNoInkSuppliesInstalledStatus")},
      {"reserve mode hides a missing supply",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus", "kReportSuppliesStatus"}) +
           supplies + Strings("missing-supplies", {"kPenColorC"}) +
           "<key>reserve-mode-supported</key><true/>",
       Tag("kPrintingState")},
      {"a supplies error without a state reports nothing",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus", "kReportSuppliesStatus"}) +
           supplies + "<key>supplies-error</key><dict>" + Strings("colors", {"kPenColorC"}) +
           "</dict>",
       Tag("kPrintingState")},
      {"a supplies error with a bad state reports nothing",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus", "kReportSuppliesStatus"}) +
           supplies + "<key>supplies-error</key><dict>" + Str("state", "kNoSuchState") +
           Strings("colors", {"kPenColorC"}) + "</dict>",
       Tag("kPrintingState")},
      {"printer state absent reads as idle",
       Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus"}), Tag("kIdleState")},
  };
  for (const Case& c : cases) {
    PrinterStatusInfo got = Interpret(c.keys);
    // SameRecord gives only yes or no, so the message adds the row's name and the error and event
    // type that came out.
    EXPECT_TRUE(SameRecord(got, c.want))
        << c.name << ": got error " << got.statusError << " type " << got.eventType;
  }
}

TEST_F(ZMFInterpreter, CancelingWithinTheTimeOutShowsBusy) {
  // H840's time-out; a cancel stored a second ago.
  double timeout = 0;
  ASSERT_TRUE(info->GetJobCancelingTimeout(&timeout));
  ADictionary stamps;
  // CFAbsoluteTime counts seconds, so this is a cancel one second old, stored under the model's
  // name. The test needs a time-out longer than that second.
  stamps.SetData(info->GetModel(), CFAbsoluteTimeGetCurrent() - 1);
  com_orv_cups_tessel1_util_1_0::ADefaults::Instance().fDictionary.SetData(
      AOrvString(com_orv_cups_tessel1_util_1_0::kLastCanceledJobTimeStampKey), stamps);
  std::string keys = Strings("check-sequence", {"kCheckPrinterAndSuppliesStatus"}) +
                     Str("printer-state", "kCancelingState");
  EXPECT_TRUE(SameRecord(Interpret(keys), Tag("kBusyState")));
  // Puts the cancel one second beyond the limit: with a time-out of 30 it would be 31 seconds old.
  // The same printer state then has to be reported as canceling again.
  stamps.SetData(info->GetModel(), CFAbsoluteTimeGetCurrent() - timeout - 1);
  com_orv_cups_tessel1_util_1_0::ADefaults::Instance().fDictionary.SetData(
      AOrvString(com_orv_cups_tessel1_util_1_0::kLastCanceledJobTimeStampKey), stamps);
  EXPECT_TRUE(SameRecord(Interpret(keys), Tag("kCancelingState")));
}

TEST_F(ZMFInterpreter, AThrowingAccessorFailsOnlyThatPoll) {
  // The exception must stop inside UpdateStatus, and GetStatus must then give the default record.
  accessor.throwOnAsk = true;
  EXPECT_NO_THROW(interpreter->UpdateStatus());
  PrinterStatusInfo got;
  EXPECT_NO_THROW(got = interpreter->GetStatus());
  EXPECT_TRUE(SameRecord(got, PrinterStatusInfo()));
  // The same interpreter is used again, with a new source from Interpret, to show that the failed
  // poll left nothing behind that blocks the next.
  accessor.throwOnAsk = false;
  EXPECT_TRUE(
      SameRecord(Interpret(Strings("check-sequence", {"kPaperJamState"})), Tag("kPaperJamState")));
}

}  // namespace
}  // namespace status_test
