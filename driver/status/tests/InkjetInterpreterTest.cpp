// The inkjet interpreter over dictionary sources and the sample model
// Tessel_C620 (print heads K and CMY): which record wins, the cartridge
// checks and the ink-level details.

#include <gtest/gtest.h>

#include "driver/process/ADefaults.h"
#include "driver/status/AStatusInterpreter.h"
#include "driver/status/tests/StatusTestSupport.h"
#include "platform/orvutils/AutoResource.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/ModelTestSupport.h"
#include "tests/support/PrinterInformationDouble.h"

namespace status_test {
namespace {

using Factory = ABasicClassFactory<AStatusInterpreter, KeyClassFactoryProtocol>;
// One cartridge element: id, colour, state, type, and for supplies a level.
std::string Cartridge(long id, long color, long state, long type = kCartridgeTypePrintHead,
                      long level = 0) {
  // All five keys are written for pens and supplies alike, so a pen built with the defaults
  // carries a level of 0. In the cases below an id of 0 stands for an empty position, and a colour
  // of 255 for a cartridge that names no colour.
  return "<dict><key>id</key><integer>" + std::to_string(id) +
         "</integer><key>color</key><integer>" + std::to_string(color) +
         "</integer><key>state</key><integer>" + std::to_string(state) +
         "</integer><key>type</key><integer>" + std::to_string(type) +
         "</integer><key>inksupply-level</key><integer>" + std::to_string(level) +
         "</integer></dict>";
}
// An empty vector gives "<array></array>", so the key that precedes it is still present and holds
// an array of size 0. That differs from leaving the key out, which the poll answers with an
// exception in MissingOrMistypedKeysFailThePoll.
std::string Array(const std::vector<std::string>& elements) {
  std::string out = "<array>";
  for (const auto& e : elements) out += e;
  return out + "</array>";
}
// A plist boolean is an element of its own, not text inside a value element, hence the different
// shape from Long.
std::string Bool(const char* key, bool value) {
  return std::string("<key>") + key + "</key>" + (value ? "<true/>" : "<false/>");
}
std::string Long(const char* key, long value) {
  return std::string("<key>") + key + "</key><integer>" + std::to_string(value) + "</integer>";
}

// A device with two good pens and no supplies; `extra` overrides keys.
std::string Device(long state, const std::string& pens, const std::string& inks,
                   const std::string& extra = "") {
  // `extra` comes last, so a key it repeats stands twice in the dictionary. The reserve-mode and
  // aerosol cases write false here and true in `extra`, and they hold only if the later entry wins
  // when the keys are parsed. Keep `extra` at the end.
  return Long("printer-state", state) + "<key>pen-info</key>" + pens + "<key>inksupply-info</key>" +
         inks + Bool("aerosol-attention-required", false) + Bool("reserve-mode-supported", false) +
         Bool("in-reserve-mode", false) + extra;
}
// Both ids are nonzero and both colours are ones the model has, so these pens add no report of
// their own and the other keys of a case decide the result.
std::string const kGoodPens = Array({Cartridge(1, kPenColorK, 0), Cartridge(2, kPenColorCMY, 0)});
std::string const kNoInks = Array({});

// Joins one interpreter to a dictionary source and the sample model. Tests set the keys on
// `status`, ask the interpreter, and compare with records built by the same `info` object.
class InkjetInterpreter : public ::testing::Test {
 protected:
  // Declared first, so it is built before the sample models are loaded and destroyed after the
  // interpreter and the models are gone.
  orv_test::AMemoryDefaults defaults;
  InkjetInterpreter() {
    // The parameter carries plain pointers to `status` and `info`. Members are initialised in
    // declaration order, wherever the constructor stands, so both exist when this body runs.
    // `interpreter` is declared last and is therefore destroyed before the objects it was given.
    AStatusInterpreterBase::AConstructParam param{&status, info.get()};
    interpreter.reset(Factory::CreateObject(&param));
  }
  // Runs one poll. The keys replace those of the previous call, so a table of cases can share one
  // fixture.
  PrinterStatusInfo Interpret(const std::string& keys) {
    status.SetKeys(Plist(keys));
    return interpreter->GetStatus();
  }
  // Expected cartridge records come from the model information and not from literals, so the cases
  // state which state, colours and type win without repeating event types or message keys.
  PrinterStatusInfo Cartridges(CartridgeState state, std::list<InkColorType> colors,
                               CartridgeType type = kCartridgeTypePrintHead) {
    // CartridgeStatus takes the type first and the state second, the reverse of this helper's own
    // parameters.
    return info->GetMultipleCartridgeStatus(CartridgeStatus{type, state}, colors);
  }
  PrinterStatusInfo State(PrinterState state) { return info->GetPrinterStateEvent(state); }

  // `info` is made from `*mgr` in its initialiser, so this member has to stay above it.
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_C620");
  ADictionaryPrinterStatus status;
  AutoResource<AStatusInterpreter> interpreter;
};

// Each case sets a whole dictionary, polls once and compares the whole record. Names in the table
// tell the precedence being checked, such as a jam over a low supply.
TEST_F(InkjetInterpreter, WhichRecordWins) {
  // The state is 0 here and only the level, 2, makes the supply low. In this table levels 1 and 2
  // give low on ink and level 4 gives out of ink.
  std::string lowK = Array({Cartridge(1, kPenColorK, 0, kCartridgeTypePrintHead, 2)});
  struct Case {
    const char* name;
    std::string keys;
    PrinterStatusInfo want;
  } const cases[] = {
      {"idle", Device(kIdleState, kGoodPens, kNoInks), State(kIdleState)},
      {"a jam over a low supply, the ink note lowered", Device(kPaperJamState, kGoodPens, lowK),
       State(kPaperJamState)},
      {"printing with a low supply: the note as a normal event",
       Device(kPrintingState, kGoodPens, lowK),
       [&] {
         // Only the event type is changed. The error and the rest of the record must still be
         // those of the low-ink note, unlike the jam case, where the printer's own record is
         // returned.
         PrinterStatusInfo r = Cartridges(kCartridgeStateLowOnInk, {kPenColorK});
         r.eventType = kNormalEventType;
         return r;
       }()},
      {"out of ink keeps the supply's own event",
       Device(kOutOfInkState, kGoodPens,
              Array({Cartridge(1, kPenColorK, 0, kCartridgeTypePrintHead, 4)})),
       Cartridges(kCartridgeStateOutOfInk, {kPenColorK})},
      {"reserve mode printing",
       Device(kPrintingState, kGoodPens, kNoInks,
              Bool("reserve-mode-supported", true) + Bool("in-reserve-mode", true)),
       State(kReserveModePrintingMetaState)},
      {"pen lid open", Device(kIdleState, kGoodPens, kNoInks, Long("pen-lid-state", 2)),
       State(kCoverOpenStatus)},
      {"pen lid closed", Device(kIdleState, kGoodPens, kNoInks, Long("pen-lid-state", 1)),
       State(kIdleState)},
      {"aerosol", Device(kIdleState, kGoodPens, kNoInks, Bool("aerosol-attention-required", true)),
       State(kAerosolAttentionRequiredState)},
      {"both pens missing",
       Device(kPenFailureState, Array({Cartridge(0, kPenColorK, 0), Cartridge(0, kPenColorCMY, 0)}),
              kNoInks),
       State(kNoPrintCartridgesInstalledStatus)},
      {"one pen missing",
       Device(kPenFailureState, Array({Cartridge(1, kPenColorK, 0), Cartridge(0, 255, 0)}),
              kNoInks),
       Cartridges(kCartridgeStateNotInstalled, {kPenColorCMY})},
      {"a pen with an id and no colour is bad, coloured by its position",
       Device(kPenFailureState, Array({Cartridge(1, kPenColorK, 0), Cartridge(5, 255, 0)}),
              kNoInks),
       Cartridges(kCartridgeStateBad, {kPenColorCMY})},
      {"two supplies equally low report both colours",
       Device(kOutOfInkState, kGoodPens,
              Array({Cartridge(1, kPenColorK, 0, kCartridgeTypePrintHead, 1),
                     Cartridge(1, kPenColorCMY, 0, kCartridgeTypePrintHead, 2)})),
       [&] {
         // Levels 1 and 2 differ as numbers but lead to the same cartridge state, so the result is
         // one record that names K and CMY together. In the next case levels 1 and 4 lead to
         // different states and only CMY, the graver one, is named.
         PrinterStatusInfo r = Cartridges(kCartridgeStateLowOnInk, {kPenColorK, kPenColorCMY});
         return r;
       }()},
      {"the graver supply wins",
       Device(kOutOfInkState, kGoodPens,
              Array({Cartridge(1, kPenColorK, 0, kCartridgeTypePrintHead, 1),
                     Cartridge(1, kPenColorCMY, 0, kCartridgeTypePrintHead, 4)})),
       Cartridges(kCartridgeStateOutOfInk, {kPenColorCMY})},
  };
  for (const Case& c : cases) {
    PrinterStatusInfo got = Interpret(c.keys);
    // An EXPECT and not an ASSERT, so one failing case is printed with its name and the remaining
    // cases still run.
    EXPECT_TRUE(SameRecord(got, c.want))
        << c.name << ": got error " << got.statusError << " type " << got.eventType;
  }
}

TEST_F(InkjetInterpreter, UnsupportedCartridgesOfTheFirstMatchingType) {
  PrinterStatusInfo record;
  // First the negative answer: K and CMY are colours of this model, so there is nothing to report.
  status.SetKeys(Plist(Device(kIdleState, kGoodPens, kNoInks)));
  EXPECT_FALSE(interpreter->CheckUnsupportedCartridges(record));
  // The model lists kPenColorPK print heads; an element without a type
  // matches any type.
  status.SetKeys(Plist(Device(
      kIdleState,
      Array({Cartridge(1, kPenColorPK, 0), Cartridge(2, kPenColorPK, 0, kCartridgeTypeInvalid)}),
      Array({Cartridge(1, kPenColorPK, 0, kCartridgeTypeInkSupply)}))));
  // ASSERT, since the comparison below means something only if the check has filled `record`.
  ASSERT_TRUE(interpreter->CheckUnsupportedCartridges(record));
  // Two pens carry PK, yet the expected record names the colour once, with the print-head type
  // that Cartridges uses by default. The supply of the same colour does not turn it into an
  // ink-supply record.
  EXPECT_TRUE(SameRecord(record, Cartridges(kCartridgeStateNotSupportedBySoftware, {kPenColorPK})));
}

TEST_F(InkjetInterpreter, OnePenMissingWithReserveModeIsNotReported) {
  // The same pens give a "not installed" record in WhichRecordWins, where the state is
  // kPenFailureState and reserve mode is unsupported. Here the printer is idle and reserve mode is
  // supported but not active (in-reserve-mode stays false), and the idle record is expected.
  PrinterStatusInfo got =
      Interpret(Device(kIdleState, Array({Cartridge(1, kPenColorK, 0), Cartridge(0, 255, 0)}),
                       kNoInks, Bool("reserve-mode-supported", true)));
  EXPECT_TRUE(SameRecord(got, State(kIdleState)));
}

TEST_F(InkjetInterpreter, AdditionalInkLevelInfo) {
  // This lambda hides the fixture's `info` member inside the test. State() still uses the member,
  // because it is a method of the fixture.
  auto info = [](long loi, long withContinue, bool override) {
    return "<dict>" + Long("zephal-LOI", loi) + Long("zephal-LOI-with-continue", withContinue) +
           Bool("OOI-override", override) + "</dict>";
  };
  // Writes all seven acknowledgement keys and sets to true just the ones listed, so ack({}) means
  // "nothing acknowledged" and not "keys absent".
  auto ack = [](std::initializer_list<const char*> acknowledged) {
    std::string out = "<dict>";
    for (char const* key :
         {"zephal-LOI", "zephal-VLOI", "zephal-OOI", "zephal-LOI-with-continue",
          "zephal-VLOI-with-continue", "zephal-OOI-with-continue", "OOI-override"}) {
      bool set = false;
      // One side is made a std::string so that the texts are compared and not the addresses of the
      // literals.
      for (char const* a : acknowledged) set = set || std::string(a) == key;
      out += Bool(key, set);
    }
    return out + "</dict>";
  };
  // An acknowledgement silences only its own severity. Level 1 with "zephal-LOI" acknowledged
  // gives normal, but level 2 with the same acknowledgement still gives very low. The
  // with-continue levels have keys of their own in the same way.
  struct Case {
    std::string info, ack;
    CartridgeState want;
  } const cases[] = {
      {info(1, 0, false), ack({}), kCartridgeStateLowOnInk},
      {info(1, 0, false), ack({"zephal-LOI"}), kCartridgeStateNormal},
      {info(2, 0, false), ack({"zephal-LOI"}), kCartridgeStateVeryLowOnInk},
      {info(3, 0, false), ack({"zephal-OOI"}), kCartridgeStateNormal},
      {info(0, 2, false), ack({}), kCartridgeStateVeryLowOnInk},
      {info(0, 3, false), ack({}), kCartridgeStateReserveMode_MidJob},
      {info(0, 1, false), ack({"zephal-LOI-with-continue"}), kCartridgeStateNormal},
      {info(0, 0, true), ack({}), kCartridgeStateReserveMode_MidJob},
      {info(0, 0, true), ack({"OOI-override"}), kCartridgeStateNormal},
      {info(0, 0, false), ack({}), kCartridgeStateNormal},
  };
  for (const Case& c : cases) {
    // Both arrays hold a single element, and the argument 0 below picks that first element.
    status.SetKeys(Plist("<key>additional-ink-level-info</key><array>" + c.info +
                         "</array><key>additional-ink-level-acknowledgement</key><array>" + c.ack +
                         "</array>"));
    EXPECT_EQ(interpreter->GetAdditionalInkLevelInfo(0), c.want) << c.info << c.ack;
  }
  // Level 6 acknowledged: no status for that supply.
  PrinterStatusInfo got = Interpret(Device(
      kPrintingState, kGoodPens, Array({Cartridge(1, kPenColorK, 0, kCartridgeTypePrintHead, 6)}),
      "<key>additional-ink-level-info</key><array>" + info(1, 0, false) +
          "</array><key>additional-ink-level-acknowledgement</key><array>" + ack({"zephal-LOI"}) +
          "</array>"));
  // As in the second row of the table, level 1 with "zephal-LOI" acknowledged counts as normal, so
  // the supply adds no note and the plain printing record remains.
  EXPECT_TRUE(SameRecord(got, State(kPrintingState)));
}

TEST_F(InkjetInterpreter, TrayChecks) {
  PrinterStatusInfo record;
  // One dictionary serves both CD checks, which read different keys: position error 2 asks for the
  // special tray to be closed, printing error 3 reports a missing CD.
  status.SetKeys(Plist(Bool("cd-printing-supported", true) + Long("cd-tray-position-error", 2) +
                       Long("cd-printing-error", 3)));
  ASSERT_TRUE(interpreter->CheckCDTrayPosition(record));
  EXPECT_TRUE(SameRecord(record, State(kCloseSpecialTrayErrorState)));
  ASSERT_TRUE(interpreter->CheckCDPrintingError(record));
  EXPECT_TRUE(SameRecord(record, State(kCDMissingErrorState)));
  // The position error is still 2, so only the support flag can turn the answer to false.
  status.SetKeys(Plist(Bool("cd-printing-supported", false) + Long("cd-tray-position-error", 2)));
  EXPECT_FALSE(interpreter->CheckCDTrayPosition(record));
  // Printing error 9 has no record, and the position error is left out altogether. Both checks
  // must answer false and must not throw.
  status.SetKeys(Plist(Bool("cd-printing-supported", true) + Long("cd-printing-error", 9)));
  EXPECT_FALSE(interpreter->CheckCDPrintingError(record));
  EXPECT_FALSE(interpreter->CheckCDTrayPosition(record));
  auto source = [](long type, long state) {
    return "<dict>" + Long("mediasource-type", type) + Long("mediasource-state", state) + "</dict>";
  };
  // The matching source of type 2 in state 1 stands last, behind another type and another state,
  // so looking at the first element is not enough.
  status.SetKeys(Plist("<key>mediasource-info</key><array>" + source(1, 1) + source(2, 2) +
                       source(2, 1) + "</array>"));
  ASSERT_TRUE(interpreter->CheckPhotoTrayPosition(record));
  EXPECT_TRUE(SameRecord(record, State(kPhotoTrayDisengageFailedState)));
  // A type 2 source in state 5 now stands ahead of the one in state 1, and the answer becomes
  // false. A state of 1 somewhere in the list is therefore not sufficient by itself.
  status.SetKeys(
      Plist("<key>mediasource-info</key><array>" + source(2, 5) + source(2, 1) + "</array>"));
  EXPECT_FALSE(interpreter->CheckPhotoTrayPosition(record));
}

TEST_F(InkjetInterpreter, MissingOrMistypedKeysFailThePoll) {
  // Three ways to be unreadable: the pen array is absent, it has the wrong type, or its element
  // has an id but no colour, state or type.
  for (const std::string& keys :
       {Long("printer-state", 0),  // no pen-info
        Long("printer-state", 0) + "<key>pen-info</key><string>x</string>",
        Device(kIdleState, Array({"<dict><key>id</key><integer>1</integer></dict>"}), kNoInks)}) {
    status.SetKeys(Plist(keys));
    EXPECT_ANY_THROW(interpreter->GetStatus()) << keys;
    // The poll ended in an exception, and the interpreter must not be left claiming a recoverable
    // error.
    EXPECT_FALSE(interpreter->InRecoverableErrorState());
  }
}

// A model that names one class for every role.
class NamingModel : public PrinterInformationStub {
 public:
  // Only the pointer is kept, so the name has to outlive the model. The test passes a string
  // literal, which does.
  explicit NamingModel(const char* name) : fName(name) {}
  AOrvString GetRegisteredClass(AOrvString) const override { return AOrvString(fName); }
  // Zero for both interval values, so a nonzero count from the interpreter cannot have come from
  // the model.
  long GetStatusIntervalCount() const override { return 0; }
  long GetStatusIntervalValue() const override { return 0; }

 private:
  const char* fName;
};

TEST(StatusRegistrations, TheInterpretersAndThePrinterStatusAreRegistered) {
  ADictionaryPrinterStatus status;
  NamingModel inkjet("AStatusInterpreter");
  // Declared after `status` and `inkjet`, so it is destroyed before the two objects whose
  // addresses it was given.
  AutoResource<IStatusInterpreter> made(ACRStatusInterpreter::Create(&status, &inkjet));
  EXPECT_NE(dynamic_cast<AStatusInterpreter*>(made.get()), nullptr);
  // The model answers 0, so 10 is the interpreter's own fallback.
  EXPECT_EQ(made->GetStatusIntervalCount(), 10u);
}

}  // namespace
}  // namespace status_test
