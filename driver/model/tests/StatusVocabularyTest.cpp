// The status vocabulary: every tag name of every status enumeration, in
// value order, and the lookups between tags and values.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cf/CFArray.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AOrvException.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// The tags in value order, 0 first.
// clang-format off
const char* const kPrinterStateNames[] = {
    "kIdleState", "kBusyState", "kPrintingState", "kOffState", "kInternalPrintingState", "kCancelingState",
    "kIncompleteState", "kDryTimeWaitState", "kPenChangingState", "kOutOfPaperState", "kBannerEjectState",
    "kBannerMismatchState", "kPhotoTrayMismatchState", "kDuplexMismatchState", "kPaperJamState",
    "kCarriageStallState", "kPaperStallState", "kPenFailureState", "kHardErrorState", "kPoweringDownState",
    "kFrontPanelTestState", "kMissingCleanoutTrayState", "kOutputBinFullState", "kMediaSizeMismatchState",
    "kMediaDuplexBlockState", "kServiceStallState", "kOutOfInkState", "kLIOProtoErrorState",
    "kPumpStallState", "kTrayTwoMissingState", "kDuplexerMissingState", "kRearTrayMissingState",
    "kPenNotLatchedState", "kBatteryIsVeryLowState", "kWaxSpittoonFullState", "kDisconnectedMetaState",
    "kPenSupplyMissingMetaState", "kInkLowMetaState", "kInkOutMetaState", "kPageProtectNeededMetaState",
    "kOutOfMemoryMetaState", "kOffLineMetaState", "kResettingMetaState", "kNeedsAttentionMetaState",
    "kReserveModePrintingMetaState", "kAlignmentNeededMetaState", "kWaxSpittoonAlmostFullMetaState",
    "kBatteryUnknownMetaState", "kBatteryFaultyMetaState", "kAerosolAttentionRequiredState",
    "kOutputTrayClosed", "kTonerOutMissingMetaState", "kLaserPaperJamState", "kFatalOffLineMetaState",
    "kManualFeedBlockState", "kRearFeedBlockState", "kTray2OutOfPaperState", "kTrayLockedState",
    "kNonOrvInkState", "kPPCResumeState", "kMediaTypeMismatchState", "kNeedsAttentionState",
    "kTonerLowMetaState", "kPickMotorStallState", "kInkSupplyFailureState", "kIDSStartupRequiredState",
    "kIDSStartingUpState", "kCustomMediaMismatchState", "kPenCleaningState", "kPenCheckingState",
    "kInvalidDuplexerState", "kMechanicErrorState", "kIOInstallState", "kMediaUpsideDownState",
    "kAIOLanguageMenuState", "kDCProcessingState", "kMediaTooWideState", "kDCProcessingCancelingState",
    "kDCProcessingErrorState", "kCoverOpenStatus", "kNoInkSuppliesInstalledStatus",
    "kNoPrintCartridgesInstalledStatus", "kDefectiveBlackPen1PenStatus", "kDefectiveBlackPen2PenStatus",
    "kDefectiveColorPen1PenStatus", "kDefectiveColorPen2PenStatus", "kInkSupplyCoverOpenStatus",
    "kWarmUpState", "kOtherState", "kUnknownState", "kOpenSpecialTrayErrorState",
    "kCloseSpecialTrayErrorState", "kCDTrayMisalignedErrorState", "kCDCarrierNotEngagedErrorState",
    "kCDMissingErrorState", "kCDUpsideDownErrorState", "kCDMediaSizeMismatchErrorState",
    "kCDNotPrintableErrorState", "kCDMediaLoadErrorState", "kCDManualLoadRequiredErrorState",
    "kDeviceStoppedState", "kDeviceSleepingState", "kDeviceCalibratingState", "kDeviceInitializingState",
    "kDevicePausedState", "kDuplexNotSupportedState", "kPhotoTrayEngageFailedState",
    "kPhotoTrayDisengageFailedState", "kInvalidPaperSourceState", "kLOIDSensorBlockedState",
    "kLOIDAerosolFailureState", "kLOIDElectricFailureState", "kGeneralErrorState", "kDiaperAlmostFullState",
    "kDiaperFullState", "kRealTimeClockFailureState", "kIncorrectPensForBorderlessPrintingState",
};
// 31 tags, so the values run from 0 to 30: kInkOutError is 10 and kCartridgeNotSupportedError is
// 30. The position is the expected value, so a tag dropped from the middle or swapped makes the
// round-trip test fail at that place.
const char* const kStatusErrorNames[] = {
    "kNoError", "kOutOfPaperError", "kResetError", "kBannerMismatchError", "kPhotoTrayMismatchError",
    "kDuplexMismatchError", "kPaperJamError", "kPenError", "kHardError", "kCleanoutTrayError", "kInkOutError",
    "kCoverOpenError", "kCancelingError", "kTurningOffError", "kPenChangingError", "kMediaSizeError",
    "kMediaTypeError", "kDuplexerError", "kBatteryError", "kSpittoonError", "kReserveModeError",
    "kAlignmentError", "kAerosolMaintenanceError", "kWriteTimeoutError", "kWriteFailedError", "kInkLowError",
    "kBadPenError", "kMissingPenError", "kOfflineError", "kDeviceAlertError", "kCartridgeNotSupportedError",
};
// Values 0 to 5. kRecoverableEventType, value 4, also serves below as the foreign tag offered to
// the printer states, so it must not become a PrinterState tag.
const char* const kStatusEventTypeNames[] = {
    "kInvalidEventType", "kNormalEventType", "kInformationalEventType", "kWarningEventType",
    "kRecoverableEventType", "kFatalEventType",
};
// 21 tags, 0 to 20. The underscore in the last four is part of the tag, since the tests compare
// the exact text.
const char* const kCartridgeStateNames[] = {
    "kCartridgeStateNormal", "kCartridgeStateBad", "kCartridgeStateNotInstalled",
    "kCartridgeStateGenuineOrvInstalled", "kCartridgeStateNonOrvInstalled", "kCartridgeStateNearExpiration",
    "kCartridgeStateExpired", "kCartridgeStateWrongPart", "kCartridgeStateWrongRegion",
    "kCartridgeStateWrongHostID", "kCartridgeStateNotSupportedBySoftware", "kCartridgeStateWrongSlot",
    "kCartridgeStateLowOnInk", "kCartridgeStateVeryLowOnInk", "kCartridgeStateOutOfInk",
    "kCartridgeStateOrvInkDepleted", "kCartridgeStateNonOrvInkDepleted",
    "kCartridgeStateReserveMode_ReplaceRequired", "kCartridgeStateReserveMode_MidJob",
    "kCartridgeStateReserveMode_Info", "kCartridgeStateReserveMode_MaxDPI",
};
// 23 tags, 0 to 22. The values are plain positions and not bit masks: kPenColorC is 1 and
// kPenColorM is 2, yet kPenColorCM is 19, while 3 belongs to kPenColorY.
const char* const kInkColorTypeNames[] = {
    "kPenColorK", "kPenColorC", "kPenColorM", "kPenColorY", "kPenColorLowC", "kPenColorLowM", "kPenColorLowY",
    "kPenColorCMY", "kPenColorCCMMY", "kPenColorKCM", "kPenColorGZ", "kPenColorBCM", "kPenColorLowG",
    "kPenColorG", "kPenColorKC", "kPenColorMY", "kPenColorLowCLowM", "kPenColorPK", "kPenColorKY",
    "kPenColorCM", "kPenColorKCMYPK", "kPenColorSilver", "kPenColorMK",
};
const char* const kCartridgeTypeNames[] = {
    "kCartridgeTypeInvalid", "kCartridgeTypeInkSupply", "kCartridgeTypePrintHead", "kCartridgeTypeComboPen",
};
// Values 0 to 8. The zero tag is kNoOrvInternalError, not the kNoError of StatusError; the bounds
// test checks that neither lookup takes the other's.
const char* const kOrvInternalErrorNames[] = {
    "kNoOrvInternalError", "kCommunicationTimeoutError", "kCommunicationFailedError", "kDuplexerMissingError",
    "kOpenFailedError", "kCustomMediaSizeNotSupportedError", "kBadCustomMediaSizeError", "kBadPaperTypeError",
    "kOpeningPrinterConnectionInternalError",
};
// clang-format on

// One enumeration: its tags and its lookups (a missing direction is null).
struct Vocabulary {
  // Goes to SCOPED_TRACE, so a failure inside the shared loops says which enumeration it belongs
  // to.
  const char* name;
  const char* const* tags;
  // Also the first value past the end, which the bounds test uses as a wrong value.
  std::size_t count;
  // Gives the enumerator as an int, so that one struct fits enumerations of different types.
  std::function<int(const AOrvString&)> value;
  // Returns a reference, because the round-trip test compares addresses. Check that it is set
  // before a call: an empty std::function throws std::bad_function_call.
  std::function<const AOrvString&(int)> tag;
  const char* valueMessage;  // for an unknown tag; null when left open
  const char* tagMessage;    // for an unknown value; null when left open
};

// E becomes the name text and is also pasted into the array's name, so a new array must follow the
// same pattern: CartridgeType picks kCartridgeTypeNames and, through std::size, the count 4. TagOp
// is passed on as an expression, either an ORV_TAG_OF lambda or nullptr, which leaves the
// std::function empty.
#define ORV_VOCABULARY(E, ValueOp, TagOp, valueMessage, tagMessage)                         \
  Vocabulary {                                                                              \
#E, k##E##Names, std::size(k##E##Names),                                                \
        [](const AOrvString&                                                                \
               t) { return static_cast<int>(APrinterInformation::ValueOp(t)); }, TagOp,     \
                                                                              valueMessage, \
                                                                              tagMessage    \
  }
// The written return type matters. Without it the lambda would return an AOrvString by value, and
// the reference that std::function hands out would refer to a dead temporary.
#define ORV_TAG_OF(E, TagOp) \
  [](int v) -> const AOrvString& { return APrinterInformation::TagOp(static_cast<E>(v)); }

// Builds a new table on each call, so the threads of the concurrency test share none. A further
// enumeration needs its tag array above and one entry here; the loops in the tests then cover it.
std::vector<Vocabulary> AllVocabularies() {
  // PrinterState must stay first, because the bounds test recognises it by its position.
  // PrinterState and OrvInternalError use the "tag name" wording in both directions, while the
  // others say "enum value" for an unknown tag. CartridgeState has a tag lookup but no tagMessage,
  // so for its unknown values only the exception type is checked.
  return {
      ORV_VOCABULARY(PrinterState, GetPrinterStateValue,
                     ORV_TAG_OF(PrinterState, GetPrinterStateEventTagName),
                     "Invalid (not mapped to tag name) PrinterState value",
                     "Invalid (not mapped to tag name) PrinterState value"),
      ORV_VOCABULARY(StatusError, GetStatusErrorValue, nullptr,
                     "Invalid (not mapped to enum value) StatusError value name", nullptr),
      ORV_VOCABULARY(StatusEventType, GetStatusEventTypeValue, nullptr,
                     "Invalid (not mapped to enum value) StatusEventType value name", nullptr),
      ORV_VOCABULARY(CartridgeState, GetCartridgeStateValue,
                     ORV_TAG_OF(CartridgeState, GetCartridgeStateTagName),
                     "Invalid (not mapped to enum value) CartridgeState value name", nullptr),
      ORV_VOCABULARY(InkColorType, GetCartridgeColorValue,
                     ORV_TAG_OF(InkColorType, GetInkColorTypeTagName),
                     "Invalid (not mapped to enum value) InkColorType value name",
                     "Invalid (not mapped to tag name) InkColorType value"),
      ORV_VOCABULARY(CartridgeType, GetCartridgeTypeValue,
                     ORV_TAG_OF(CartridgeType, GetCartridgeTypeTagName),
                     "Invalid (not mapped to enum value) CartridgeType value name",
                     "Invalid (not mapped to tag name) CartridgeType value"),
      ORV_VOCABULARY(OrvInternalError, GetOrvInternalErrorValue,
                     ORV_TAG_OF(OrvInternalError, GetOrvInternalErrorEventTagName),
                     "Invalid (not mapped to tag name) OrvInternalError value",
                     "Invalid (not mapped to tag name) OrvInternalError value"),
  };
}

// Position i in the array must come back as value i, and i must lead back to the tag where that
// direction exists. For StatusEventType, kWarningEventType must give 3, and the way back is
// skipped.
TEST(StatusVocabulary, EveryTagRoundTripsThroughItsValue) {
  for (const Vocabulary& v : AllVocabularies()) {
    SCOPED_TRACE(v.name);
    for (std::size_t i = 0; i < v.count; ++i) {
      AOrvString tag(v.tags[i]);
      // ASSERT ends the test at the first wrong value, since one missing tag would shift the
      // positions after it and repeat the failure for them.
      ASSERT_EQ(v.value(tag), static_cast<int>(i)) << v.tags[i];
      if (v.tag) {
        const AOrvString& back = v.tag(static_cast<int>(i));
        EXPECT_EQ(std::string(back.GetCString()), v.tags[i]);
        // Compares addresses, so a lookup that built a new string for each call would fail even
        // with the right text.
        EXPECT_EQ(&back, &v.tag(static_cast<int>(i)));  // the same stored string
      }
    }
  }
}

// Offers each lookup near misses of its first tag and, where there is a tag lookup, the values
// just outside the range. An exception of a type other than AOrvNotFoundException is not caught
// here and fails the test.
TEST(StatusVocabulary, TagsAreExactAndValuesBounded) {
  // Kept in a variable because the choice of the foreign tag compares the address of v with that
  // of the first element.
  const std::vector<Vocabulary> all = AllVocabularies();
  for (const Vocabulary& v : all) {
    SCOPED_TRACE(v.name);
    std::string first = v.tags[0];
    std::string lower = first;
    // The cast to unsigned char keeps a negative char within the range that std::tolower accepts.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string capital = first;
    capital[0] = 'K';
    // Another vocabulary's tag is no tag here.
    std::string foreign = &v == &all[0] ? "kRecoverableEventType" : "kIdleState";
    // For CartridgeType this offers "kcartridgetypeinvalid", "KCartridgeTypeInvalid", the tag with
    // a trailing blank, the empty string and "kIdleState". A lookup that ignored case or trimmed
    // blanks would take one of them.
    for (const std::string& wrong : {lower, capital, first + " ", std::string(), foreign}) {
      try {
        v.value(AOrvString(wrong.c_str()));
        // Reached only when the lookup did not throw. It records the failure and lets the loop go
        // on to the next tag.
        ADD_FAILURE() << "\"" << wrong << "\" was taken";
      } catch (const AOrvNotFoundException& error) {
        if (v.valueMessage) {
          EXPECT_STREQ(error.what(), v.valueMessage);
        }
      }
    }
    if (v.tag) {
      // The neighbours of the valid range, for InkColorType -1 and 23. The cast is needed because
      // the braced list must hold a single type.
      for (int wrong : {-1, static_cast<int>(v.count)}) {
        try {
          v.tag(wrong);
          ADD_FAILURE() << wrong << " has a tag";
        } catch (const AOrvNotFoundException& error) {
          if (v.tagMessage) {
            EXPECT_STREQ(error.what(), v.tagMessage);
          }
        }
      }
    }
  }
  // The zero tags of the two error enumerations look alike, so each is offered to the other's
  // lookup.
  EXPECT_THROW(APrinterInformation::GetOrvInternalErrorValue(AOrvString("kNoError")),
               AOrvNotFoundException);
  EXPECT_EQ(
      ErrorOf([] { APrinterInformation::GetStatusErrorValue(AOrvString("kNoOrvInternalError")); }),
      "Invalid (not mapped to enum value) StatusError value name");
}

// Eight threads run the tag-to-value lookups of all vocabularies at once. A thread that saw a
// partly filled table would count a mismatch, or end the process with an exception that leaves its
// thread function.
TEST(StatusVocabulary, FirstLookupsFromManyThreadsSeeWholeTables) {
  std::atomic<bool> go{false};
  // The threads only count mismatches; the expectation runs in the main thread after the joins,
  // when the count is final.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // Holds the early threads back until the last one has been created, so that their lookups
      // overlap.
      while (!go.load()) {
      }
      for (const Vocabulary& v : AllVocabularies()) {
        for (std::size_t i = 0; i < v.count; ++i) {
          if (v.value(AOrvString(v.tags[i])) != static_cast<int>(i)) ++wrong;
        }
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(StatusVocabulary, ColorListsFromArraysOfTags) {
  // Wraps the items in a CFArray and lets FillColorTypeList add their colors to out.
  auto fill = [](std::vector<CFTypeRef> items, std::list<InkColorType>& out) {
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (CFTypeRef item : items) CFArrayAppendValue(array, item);
    AArray colors(array);
    // Gives up the creation reference before the fill, so the test relies on colors keeping the
    // array alive.
    CFRelease(array);
    APrinterInformation::FillColorTypeList(colors, out);
  };
  // Starts with one color so that the checks can tell appending from replacing.
  std::list<InkColorType> out{kPenColorMK};
  fill({}, out);
  EXPECT_EQ(out, std::list<InkColorType>{kPenColorMK});
  // Four items add three colors: the null entry is skipped, the order stays, and the repeated
  // kPenColorY is added twice.
  fill({CFSTR("kPenColorY"), kCFNull, CFSTR("kPenColorK"), CFSTR("kPenColorY")}, out);
  EXPECT_EQ(out, (std::list<InkColorType>{kPenColorMK, kPenColorY, kPenColorK, kPenColorY}));
  // The unknown tag comes second, so kPenColorK is already in the list when the exception is
  // thrown. The list is not rolled back.
  std::list<InkColorType> partial;
  EXPECT_EQ(ErrorOf([&] {
              fill({CFSTR("kPenColorK"), CFSTR("kPenColorBlue")}, partial);
            }),
            "Invalid (not mapped to enum value) InkColorType value name");
  EXPECT_EQ(partial, std::list<InkColorType>{kPenColorK});
}

}  // namespace
}  // namespace model_test
