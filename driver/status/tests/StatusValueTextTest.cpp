// Status values carried as text take their key's type; a text out of form
// gives no value.  The ZMF interpreter reads a session answered in text.

#include <gtest/gtest.h>

#include "driver/status/AZMFPrinterStatus.h"
#include "driver/status/AZMFStatusInterpreter.h"
#include "driver/status/StatusValueText.h"
#include "driver/status/tests/ZMFTestSupport.h"
#include "tests/support/ModelTestSupport.h"

namespace status_test {
namespace {

// Feeds texts to CreateStatusValueFromText and compares each result with a plist fragment, so the
// key alone has to decide whether a text becomes a string, number, boolean, array or dictionary.
// The second test sends such texts through a whole session: an accessor answers with strings, an
// AZMFPrinterStatus reads them through a connection, and an interpreter built over that status
// polls once and gives its record. The status has to be initialized before the poll, and both
// objects are released by hand.
TEST(StatusValueText, EachKeyTakesItsForm) {
  struct Case {
    const char* key;
    const char* text;
    const char* value;  // the plist value, null: no value
  } const cases[] = {
      {"printer-state", "kPaperJamState", "<string>kPaperJamState</string>"},
      {"pens-type", "kCartridgeTypePrintHead", "<string>kCartridgeTypePrintHead</string>"},
      {"check-sequence", "kCheckPrinterAndSuppliesStatus  kReportSuppliesStatus",
       "<array><string>kCheckPrinterAndSuppliesStatus</string><string>kReportSuppliesStatus</"
       "string></array>"},
      {"check-sequence", "", "<array/>"},
      {"missing-supplies", "kPenColorC", "<array><string>kPenColorC</string></array>"},
      {"supplies-count", "4", "<integer>4</integer>"},
      {"supplies-count", "-1", nullptr},
      {"supplies-count", "4x", nullptr},
      {"supplies-count", "4 5", nullptr},
      {"reserve-mode-supported", "true", "<true/>"},
      {"reserve-mode-supported", "false", "<false/>"},
      {"reserve-mode-supported", "yes", nullptr},
      {"supplies-error", "kCartridgeStateLowOnInk kPenColorK kPenColorC",
       "<dict><key>state</key><string>kCartridgeStateLowOnInk</string><key>colors</key>"
       "<array><string>kPenColorK</string><string>kPenColorC</string></array></dict>"},
      {"pens-error", "", "<dict/>"},
      {"supplies-configuration", "kPenColorK:7 kPenColorCMY",
       "<array><dict><key>color</key><string>kPenColorK</string><key>drop-volume</key>"
       "<integer>7</integer></dict><dict><key>color</key><string>kPenColorCMY</string></dict></"
       "array>"},
      {"supplies-configuration", "kPenColorK:x", nullptr},
      {"supplies-configuration", ":7", nullptr},
      {"drop-volumes", "3 -4", "<array><integer>3</integer><integer>-4</integer></array>"},
      {"drop-volumes", "3 x", nullptr},
      {"duplexer-present", "true", "<true/>"},
      {"duplexer-present", "false", "<false/>"},
      {"duplexer-present", "1", nullptr},
      {"mediasource-info", "2:false 1:true 4",
       "<array><dict><key>mediasource-type</key><integer>2</integer>"
       "<key>mediasource-present</key><false/></dict>"
       "<dict><key>mediasource-type</key><integer>1</integer>"
       "<key>mediasource-present</key><true/></dict>"
       "<dict><key>mediasource-type</key><integer>4</integer></dict></array>"},
      {"mediasource-info", "", "<array/>"},
      {"mediasource-info", "1:yes", nullptr},
      {"mediasource-info", ":true", nullptr},
      {"mediasource-info", "tray:true", nullptr},
  };
  for (const Case& c : cases) {
    CF_auto_ptr<CFStringRef> text(
        CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8));
    CF_auto_ptr<CFTypeRef> got(CreateStatusValueFromText(AOrvString(c.key), text.get()));
    // A null value means the text is refused as a whole: "3 x" gives no array holding just the 3.
    // The continue is needed because the code below adds c.value to a std::string, which must not
    // be given a null pointer.
    if (c.value == nullptr) {
      EXPECT_EQ(got.get(), nullptr) << c.key << "=" << c.text;
      continue;
    }
    // Plist builds a dictionary, so the bare fragment gets a key of its own; the row for "4"
    // becomes v = integer 4, read back as expected.
    ADictionary want = Plist(std::string("<key>v</key>") + c.value);
    CFTypeRef expected = nullptr;
    want.GetDataAsCFType(AOrvString("v"), expected);
    // Stops the test on null, since CFEqual must not be given a null reference.
    ASSERT_NE(got.get(), nullptr) << c.key << "=" << c.text;
    // CFEqual compares types as well as contents, so the string "4" would not pass for the integer
    // 4. Arrays must also agree in order.
    EXPECT_TRUE(CFEqual(got.get(), expected)) << c.key << "=" << c.text;
  }
}

TEST(StatusValueText, AZMFSessionAnsweredInText) {
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_H840");
  CountingAccessor accessor;  // the answers are strings
  accessor.Answer(
      Plist("<key>check-sequence</key><string>kCheckPrinterAndSuppliesStatus "
            "kReportSuppliesStatus</string>"
            "<key>printer-state</key><string>kOutOfPaperState</string>"
            "<key>supplies-count</key><string>4</string>"
            "<key>supplies-type</key><string>kCartridgeTypeInkSupply</string>"
            "<key>reserve-mode-supported</key><string>false</string>"));
  // Holds a plain pointer to the accessor declared before it, so the connection is destroyed
  // first.
  PlainConnection connection;
  connection.accessor = &accessor;
  auto* status =
      ABasicClassFactory<AZMFPrinterStatus, KeyClassFactoryProtocol>::CreateObject(nullptr);
  status->InitializeStatusInfo(connection, *info);
  AStatusInterpreterBase::AConstructParam param{status, info.get()};
  auto* interpreter =
      ABasicClassFactory<AZMFStatusInterpreter, KeyClassFactoryProtocol>::CreateObject(&param);
  interpreter->UpdateStatus();
  PrinterStatusInfo got = interpreter->GetStatus();
  // No supply is reported missing or in error, so printer-state decides the record.
  EXPECT_TRUE(SameRecord(got, info->GetPrinterStateEventForTag(AOrvString("kOutOfPaperState"))));
  EXPECT_EQ(got.eventType, kRecoverableEventType);
  // The interpreter goes first because it was built over the status pointer.
  interpreter->Release();
  status->Release();
}

}  // namespace
}  // namespace status_test
