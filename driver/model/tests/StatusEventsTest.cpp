// Status events of the model (printer states, internal errors, cartridge
// conditions) and its status and cartridge settings.

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "platform/orvutils/AOrvException.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// Copies the keys in order into standard strings, so that a whole message can be compared with
// literals in one check.
std::vector<std::string> Keys(const PrinterStatusInfo& info) {
  std::vector<std::string> out;
  for (const AOrvString& key : info.messageKeys) out.push_back(key.GetCString());
  return out;
}

// keyword|help|prefix|message|suffix of each reason.
std::vector<std::string> Reasons(const PrinterStatusInfo& info) {
  std::vector<std::string> out;
  for (const AIPPReason& r : info.ippReasons) {
    // The first field is made a std::string because two C strings cannot be joined with +. Empty
    // fields still leave their bars: ".s.0|||Idle|" has no help tag, no prefix and no suffix.
    out.push_back(std::string(r.reason.GetCString()) + "|" + r.helpTag.GetCString() + "|" +
                  r.messagePrefix.GetCString() + "|" + r.message.GetCString() + "|" +
                  r.messageSuffix.GetCString());
  }
  return out;
}

// Recognises the event returned when a model has nothing to report: no error, the normal type, and
// neither messages nor reasons.
bool IsDefault(const PrinterStatusInfo& info) {
  return info.statusError == kNoError && info.eventType == kNormalEventType &&
         info.messageKeys.empty() && info.ippReasons.empty();
}

// Sets only the type and the state; the colours are passed to the status calls separately.
CartridgeStatus Condition(CartridgeType type, CartridgeState state) {
  CartridgeStatus status;
  status.type = type;
  status.state = state;
  return status;
}

TEST(SampleStatusEvents, EveryStateAndInternalErrorHasItsEvent) {
  MgrPtr mgr = LoadSampleModels();
  for (const char* model : kSampleModels) {
    SCOPED_TRACE(model);
    InfoPtr info = MakeInfo(*mgr, model);
    // Walks the enum by number with both ends included, so its values must have no gap: a number
    // without a tag name makes the call throw. A state added after the last one is covered only
    // once this bound is moved.
    for (int state = kIdleState; state <= kIncorrectPensForBorderlessPrintingState; ++state) {
      PrinterStatusInfo event = info->GetPrinterStateEvent(static_cast<PrinterState>(state));
      EXPECT_EQ(event.messageKeys.size(), 1u) << state;
      // Reasons are made for recoverable events only, so the expected count follows from the event
      // type.
      EXPECT_EQ(event.ippReasons.size(), event.eventType == kRecoverableEventType ? 1u : 0u)
          << state;
    }
    for (int error = kNoOrvInternalError; error <= kOpeningPrinterConnectionInternalError;
         ++error) {
      EXPECT_EQ(
          info->GetOrvInternalErrorEvent(static_cast<OrvInternalError>(error)).messageKeys.size(),
          1u);
    }
    // The list starts with an entry, so the loop below would also catch a leftover state whose own
    // event is not recoverable.
    std::list<PrinterState> recoverable{kIdleState};
    info->GetPrinterStateEvents(kRecoverableEventType, recoverable);
    EXPECT_FALSE(recoverable.empty());
    for (PrinterState state : recoverable) {
      EXPECT_EQ(info->GetPrinterStateEvent(state).eventType, kRecoverableEventType);
    }
    std::list<OrvInternalError> fatal;
    info->GetOrvInternalEvents(kFatalEventType, fatal);
    // Comparing std::list objects checks the order as well as the members.
    EXPECT_EQ(fatal, (std::list<OrvInternalError>{kCustomMediaSizeNotSupportedError,
                                                  kBadCustomMediaSizeError, kBadPaperTypeError}));
  }
}

TEST(SampleStatusEvents, RecordsOfOneStateAndOneInternalError) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  PrinterStatusInfo jam = info->GetPrinterStateEvent(kPaperJamState);
  EXPECT_EQ(jam.statusError, kPaperJamError);
  EXPECT_EQ(jam.eventType, kRecoverableEventType);
  EXPECT_EQ(Keys(jam), std::vector<std::string>{"Paper jam"});
  // The reason's text is separate from the message key: "Paper jam." with a full stop here, "Paper
  // jam" without one above. In the keyword, "s" marks a printer state, while internal errors have
  // "e", as in com.orv.e.1 below.
  EXPECT_EQ(Reasons(jam),
            std::vector<std::string>{"com.orv.s.14|help/PaperJamState.html||Paper jam.|"});
  // Looking the state up by its tag name must give the same reasons as looking it up by its enum
  // value.
  EXPECT_EQ(Reasons(info->GetPrinterStateEventForTag(AOrvString("kPaperJamState"))), Reasons(jam));
  // An unknown tag, in any case or spelling, fails as an unknown state does.
  for (const char* unknown : {"kpaperjamstate", "kPaperJamState ", "", "kRecoverableEventType"}) {
    try {
      info->GetPrinterStateEventForTag(AOrvString(unknown));
      // ADD_FAILURE lets the loop go on, so the remaining tags are still tried after one was
      // wrongly accepted.
      ADD_FAILURE() << unknown;
    } catch (const AOrvNotFoundException& e) {
      EXPECT_STREQ(e.what(), "Invalid (not mapped to tag name) PrinterState value") << unknown;
    }
  }
  PrinterStatusInfo timeout = info->GetOrvInternalErrorEvent(kCommunicationTimeoutError);
  EXPECT_EQ(timeout.statusError, kWriteTimeoutError);
  EXPECT_EQ(Reasons(timeout),
            std::vector<std::string>{
                "com.orv.e.1|help/CommunicationTimeoutError.html||Communication timeout.|"});
  PrinterStatusInfo badPaper = info->GetOrvInternalErrorEvent(kBadPaperTypeError);
  EXPECT_EQ(badPaper.eventType, kFatalEventType);
  // A fatal event carries no reason, just like the fatal entry in the tests' own model.
  EXPECT_TRUE(badPaper.ippReasons.empty());
}

TEST(SampleStatusEvents, CartridgeConditionsAndSettings) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  // The checks below expect cartridges to be reported together. A model that reports them singly
  // takes its event from the first colour instead, so going on would give misleading failures.
  ASSERT_TRUE(info->GetMultipleCartridgeReportSupported());
  PrinterStatusInfo low = info->GetMultipleCartridgeStatus(
      Condition(kCartridgeTypePrintHead, kCartridgeStateLowOnInk), {kPenColorK, kPenColorCMY});
  EXPECT_EQ(low.statusError, kInkLowError);
  // The message is a prefix, the colour names with a separator between them, and a suffix. Two
  // colours therefore give five keys.
  EXPECT_EQ(Keys(low), (std::vector<std::string>{"The following cartridges need attention:",
                                                 "Black", ", ", "Tri-color", "(ink is low)"}));
  EXPECT_TRUE(low.ippReasons.empty());  // a warning
  PrinterStatusInfo out = info->GetMultipleCartridgeStatus(
      Condition(kCartridgeTypePrintHead, kCartridgeStateOutOfInk), {kPenColorK, kPenColorCMY});
  // Each colour gets its own reason. The last number of the keyword changes with the colour, 0 for
  // kPenColorK and 7 for kPenColorCMY, and the name between prefix and suffix changes with it.
  EXPECT_EQ(
      Reasons(out),
      (std::vector<std::string>{
          "com.orv.supply.m.2.14.0|help/CartridgeStateOutOfInk.html|Cartridge|Black|ink is out",
          "com.orv.supply.m.2.14.7|help/CartridgeStateOutOfInk.html|Cartridge|Tri-color|ink is "
          "out"}));
  // A condition without an event for the model, or an empty colour list as in the next check,
  // gives the default event and not an exception.
  EXPECT_TRUE(IsDefault(info->GetMultipleCartridgeStatus(
      Condition(kCartridgeTypeInkSupply, kCartridgeStateLowOnInk), {kPenColorK})));
  EXPECT_TRUE(IsDefault(info->GetMultipleCartridgeStatus(
      Condition(kCartridgeTypePrintHead, kCartridgeStateOutOfInk), {})));

  struct {
    CartridgeState state;
    long level;
  } const levels[] = {
      {kCartridgeStateLowOnInk, 1}, {kCartridgeStateBad, 5}, {kCartridgeStateNormal, 0}};
  // A normal cartridge has level 0, and a bad one ranks above one that is low on ink.
  for (const auto& l : levels) {
    EXPECT_EQ(info->GetStatusSeverityLevel(Condition(kCartridgeTypePrintHead, l.state)), l.level)
        << l.state;
  }
  // An unknown type throws here; answering 0 would make it look like a normal cartridge.
  EXPECT_THROW(
      info->GetStatusSeverityLevel(Condition(static_cast<CartridgeType>(4), kCartridgeStateBad)),
      AOrvNotFoundException);

  std::list<Cartridge> unsupported = info->GetUnsupportedCartridges();
  ASSERT_EQ(unsupported.size(), 1u);
  EXPECT_EQ(unsupported.front().type, kCartridgeTypePrintHead);
  EXPECT_EQ(unsupported.front().color, kPenColorPK);
  // The set is filled beforehand with a colour that must not come back, which shows that the call
  // replaces its contents. The set of types below is checked the same way.
  std::set<InkColorType> colors{kPenColorMK};
  info->GetSupportedColorsForCartridgeType(kCartridgeTypePrintHead, colors);
  EXPECT_EQ(colors, (std::set<InkColorType>{kPenColorK, kPenColorCMY}));
  EXPECT_THROW(info->GetSupportedColorsForCartridgeType(kCartridgeTypeInkSupply, colors),
               AOrvNotFoundException);
  std::set<CartridgeType> types{kCartridgeTypeInvalid};
  info->GetSupportedCartridgeTypes(types);
  EXPECT_EQ(types, (std::set<CartridgeType>{kCartridgeTypeInkSupply, kCartridgeTypePrintHead,
                                            kCartridgeTypeComboPen}));

  EXPECT_EQ(info->GetStatusIntervalCount(), 10);
  EXPECT_EQ(info->GetStatusIntervalValue(), 200000);
  double timeoutSeconds = 0;
  EXPECT_TRUE(info->GetJobCancelingTimeout(&timeoutSeconds));
  EXPECT_DOUBLE_EQ(timeoutSeconds, 30.0);
  // A null pointer is allowed for callers who only want to know whether the model has a timeout.
  EXPECT_TRUE(info->GetJobCancelingTimeout(nullptr));
  EXPECT_NE(info->GetDefaultDeviceState(), nullptr);
  EXPECT_NE(info->GetZMFStatusConfiguration(), nullptr);
}

// A model of the tests' own.
const char kStatusModels[] = R"(
<Own>
  <status-interval-count>ten</status-interval-count>
  <job-canceling-timeout type="int">30</job-canceling-timeout>
  <supports-multiple-ink-report>yes</supports-multiple-ink-report>
  <other-printer-settings>
    <printer-status-maps>
      <printer-state-events>
        <ipp-reason-prefix></ipp-reason-prefix>
        <kIdleState><error-code>kNoError</error-code><event-type>kRecoverableEventType</event-type>
          <message-text>Idle</message-text><ipp-reason-prefix>ignored</ipp-reason-prefix></kIdleState>
        <kBusyState><error-code>kNoError</error-code><event-type>kFatalEventType</event-type>
          <message-text>Busy</message-text><ipp-help>h</ipp-help><ipp-message>m</ipp-message></kBusyState>
        <kPrintingState><error-code>kNoError</error-code><event-type>kRecoverableEventType</event-type>
          <message-text>Printing</message-text></kPrintingState>
      </printer-state-events>
      <orv-internal-error-events>
        <kNoOrvInternalError><error-code>kNoError</error-code><event-type>kRecoverableEventType</event-type>
          <message-text>None</message-text></kNoOrvInternalError>
        <kOpenFailedError><error-code>kOfflineError</error-code><event-type>kSevereEventType</event-type>
          <message-text>Open</message-text></kOpenFailedError>
      </orv-internal-error-events>
      <pen-ink-supply-events>
        <kPenColorM><kCartridgeTypeInkSupply><kCartridgeStateOutOfInk><error-code>kInkOutError</error-code>
          <event-type>kRecoverableEventType</event-type><message-text>Magenta out</message-text>
        </kCartridgeStateOutOfInk></kCartridgeTypeInkSupply></kPenColorM>
      </pen-ink-supply-events>
      <cartridge-events><kCartridgeTypeInkSupply><kCartridgeStateOutOfInk>
        <error-code>kInkOutError</error-code><event-type>kRecoverableEventType</event-type>
        <message-multiple><prefix>Out:</prefix><suffix>(out)</suffix></message-multiple>
        <ipp-message-prefix>only the prefix</ipp-message-prefix>
      </kCartridgeStateOutOfInk></kCartridgeTypeInkSupply></cartridge-events>
      <cartridge-colors><kPenColorK>Black</kPenColorK><kPenColorM>Magenta</kPenColorM></cartridge-colors>
      <message-text-separator>, </message-text-separator>
    </printer-status-maps>
    <supported-cartridges><kCartridgeTypeComboPen/></supported-cartridges>
    <unsupported-cartridges>
      <a><color>kPenColorC</color></a>
      <b><type>kCartridgeTypeInkSupply</type></b>
      <c><color>kPenColorC</color></c>
    </unsupported-cartridges>
  </other-printer-settings>
</Own>
<Plain/>
)";

// Own holds entries that are incomplete, wrongly typed or unknown, and Plain has no settings at
// all, so together they separate a bad value from an absent one. mgr must stay the first member,
// since the other two are built from it.
class OwnStatus : public ::testing::Test {
 protected:
  MgrPtr mgr = LoadModels(kStatusModels);
  InfoPtr own = MakeInfo(*mgr, "Own");
  InfoPtr plain = MakeInfo(*mgr, "Plain");
};

TEST_F(OwnStatus, ReasonsOfRecoverableEntriesOnly) {
  // The entry has neither ipp-help nor ipp-message, so the help field stays empty and the message
  // text serves as the reason's message.
  PrinterStatusInfo idle = own->GetPrinterStateEvent(kIdleState);
  // The map's empty prefix leaves the suffix; the entry's own prefix item
  // is not read.
  EXPECT_EQ(Reasons(idle), std::vector<std::string>{".s.0|||Idle|"});
  PrinterStatusInfo busy = own->GetPrinterStateEvent(kBusyState);
  // This entry does have ipp-help and ipp-message, but its type is fatal, so they produce no
  // reason; the message key is still filled.
  EXPECT_TRUE(busy.ippReasons.empty());
  EXPECT_EQ(Keys(busy), std::vector<std::string>{"Busy"});
  // Two failures are told apart: kOffState is a valid state without an entry in this model, while
  // 117 has no tag name to look up.
  EXPECT_THROW(own->GetPrinterStateEvent(kOffState), AOrvNotFoundException);
  EXPECT_EQ(ErrorOf([&] { own->GetPrinterStateEvent(static_cast<PrinterState>(117)); }),
            "Invalid (not mapped to tag name) PrinterState value");
  // This map has no ipp-reason-prefix, so the keyword starts with com.orv. That differs from the
  // state map above, whose prefix is present but empty and is used as it stands.
  EXPECT_EQ(Reasons(own->GetOrvInternalErrorEvent(kNoOrvInternalError)),
            std::vector<std::string>{"com.orv.e.0|||None|"});
}

TEST_F(OwnStatus, EventListsSkipTheMapsPrefixAndFailOnUnknownTypes) {
  std::list<PrinterState> states{kOffState};
  own->GetPrinterStateEvents(kRecoverableEventType, states);
  // The states come in document order. kBusyState is left out because it is fatal, and the old
  // kOffState is gone.
  EXPECT_EQ(states, (std::list<PrinterState>{kIdleState, kPrintingState}));
  own->GetPrinterStateEvents(kWarningEventType, states);
  // A type that matches nothing still clears the list left by the previous call.
  EXPECT_TRUE(states.empty());
  std::list<OrvInternalError> errors;
  // kSevereEventType is not a known event type. The entries are read in order, so the first one is
  // already in the list when the second one throws, and the caller is left with a partial result.
  EXPECT_EQ(ErrorOf([&] { own->GetOrvInternalEvents(kRecoverableEventType, errors); }),
            "Invalid (not mapped to enum value) StatusEventType value name");
  EXPECT_EQ(errors, std::list<OrvInternalError>{kNoOrvInternalError});
}

TEST_F(OwnStatus, SingleReportTakesTheFirstColoursEntry) {
  // "yes" is no boolean: the model cannot say whether it reports inks together.
  EXPECT_EQ(ErrorOf([&] { own->GetMultipleCartridgeReportSupported(); }),
            "Invalid type in AAttribVal::GetBoolean");
  // A model object that reports one cartridge at a time.
  class SingleReport : public LocalInfo {
   public:
    // Replaces the read of the setting that has just thrown, so the way single reports are handled
    // can be tested with the data of Own.
    bool GetMultipleCartridgeReportSupported() const override { return false; }
  } single;
  single.Attach(*mgr, "Own");
  CartridgeStatus out = Condition(kCartridgeTypeInkSupply, kCartridgeStateOutOfInk);
  // kPenColorM comes first and has an entry under pen-ink-supply-events, so its message is used
  // alone. The reasons still cover both colours, in the order given.
  PrinterStatusInfo mk = single.GetMultipleCartridgeStatus(out, {kPenColorM, kPenColorK});
  EXPECT_EQ(Keys(mk), std::vector<std::string>{"Magenta out"});
  // Only one of the message pair: both come from the multiple message.
  EXPECT_EQ(Reasons(mk), (std::vector<std::string>{"com.orv.m.1.14.2||Out:|Magenta|(out)",
                                                   "com.orv.m.1.14.0||Out:|Black|(out)"}));
  // The order of the colours decides. With kPenColorK first there is no entry, and the default
  // event is returned although kPenColorM has one.
  EXPECT_TRUE(IsDefault(single.GetMultipleCartridgeStatus(out, {kPenColorK, kPenColorM})));
  EXPECT_TRUE(IsDefault(single.GetSingleCartridgeStatus(out, kPenColorK)));
  EXPECT_EQ(Keys(single.GetSingleCartridgeStatus(out, kPenColorM)),
            std::vector<std::string>{"Magenta out"});
}

TEST_F(OwnStatus, SettingsWithTheirFallbacks) {
  // The text "ten" is no integer and reads as 0, the same answer that Plain gives below for a
  // setting it does not have.
  EXPECT_EQ(own->GetStatusIntervalCount(), 0);
  EXPECT_EQ(plain->GetStatusIntervalValue(), 0);
  double timeout = 7;
  // The timeout of 30 is typed as int and counts as no timeout. Whenever the call returns false it
  // leaves the caller's variable alone, hence the 7 checked below.
  EXPECT_FALSE(own->GetJobCancelingTimeout(&timeout));
  EXPECT_FALSE(plain->GetJobCancelingTimeout(&timeout));
  EXPECT_DOUBLE_EQ(timeout, 7);
  // An absent setting means false, whereas the unusable "yes" of Own throws.
  EXPECT_FALSE(plain->GetMultipleCartridgeReportSupported());
  EXPECT_THROW(plain->GetDefaultDeviceState(), AOrvNotFoundException);

  std::set<InkColorType> colors{kPenColorMK};
  plain->GetSupportedColorsForCartridgeType(static_cast<CartridgeType>(9), colors);
  // Without a supported-cartridges node nothing is restricted: the full set of 23 colours is
  // returned, even for type number 9.
  EXPECT_EQ(colors.size(), 23u);
  own->GetSupportedColorsForCartridgeType(kCartridgeTypeComboPen, colors);
  // Here the node exists and its entry for this type lists no colours, so the result is empty and
  // not the full set.
  EXPECT_TRUE(colors.empty());

  std::list<Cartridge> unsupported = own->GetUnsupportedCartridges();
  // A colour is required and a type is not: a and c are kept with an invalid type, while b, which
  // has only a type, is skipped. Equal entries are not merged.
  ASSERT_EQ(unsupported.size(), 2u);
  for (const Cartridge& c : unsupported) {
    EXPECT_EQ(c.type, kCartridgeTypeInvalid);
    EXPECT_EQ(c.color, kPenColorC);
  }
  EXPECT_TRUE(plain->GetUnsupportedCartridges().empty());
}

}  // namespace
}  // namespace model_test
