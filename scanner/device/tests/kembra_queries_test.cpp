// The driver object's device queries and settings on the simulated
// scanner: each answer and its log line for the records the device gives,
// the lamp's state for each way the device can tell it, the lamp timeout,
// the network reservation, and that a failing conversation still unlocks.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

#include <functional>

namespace {

using namespace orv_scandevice_test;

// Adds two things to DriverFixture: settings made before a test body runs, and the driver log as
// text. A test describes its device with Product(), opens it with Open(), and then either asks
// Driver() or sets its fields by hand. The description has to come before Open(), because the
// driver answers from the device it opened.
class KembraQueriesTest : public DriverFixture {
 protected:
  // The base class is set up first, and Settings() runs before a test body can call Open(), so a
  // driver opened here starts with these settings.
  void SetUp() override {
    DriverFixture::SetUp();
    Settings(1, 0x90000052, 1);
  }
  // Reads the whole log again at each call, so a search made after a query also sees what that
  // query has just written.
  std::string LogText() const { return Read(DefaultLog()); }
};

// Each row describes a device, opens a new driver on it and asks one query. The result code, the
// value left in the output and, where the row names one, the log line are compared separately, so
// a right answer with a wrong log line still fails.
TEST_F(KembraQueriesTest, EachQueryAnswersFromTheDevicesRecords) {
  using Ask = std::function<std::pair<IKembra::Result, long long>(CKembraTestModel&)>;
  // One byte, word or number answer of a query.
  auto byte = [](IKembra::Result (CKembraTestModel::*query)(std::uint8_t*)) -> Ask {
    // The member pointer is captured by value, since the returned Ask is stored in the table and
    // called long after byte() has returned.
    return [query](CKembraTestModel& d) {
      // The rows built with byte() expect 0 or 1, so a query that reports success without writing
      // its output leaves 0xEE and fails the row.
      std::uint8_t v = 0xEE;
      const auto r = (d.*query)(&v);
      return std::pair{r, static_cast<long long>(v)};
    };
  };
  // One device and one question. The outputs differ in width (byte, word, number, enum), so each
  // is widened to long long to let one loop compare them all.
  struct Row {
    const char* what;
    std::string product;
    Ask ask;
    IKembra::Result result;
    // For a refused query this is the value the lambda stored before the call, such as 9 or 7. The
    // row then proves that a refusal leaves the caller's variable untouched.
    long long answer;
    const char* line;  // in the driver log; null: none checked
  };
  const Row rows[] = {
      {"adapter present", Entries(Key("adapter", "<dict/>")), byte(&CKembra::xpaReady), 0, 1,
       "XPA ready: 1"},
      {"no adapter", "", byte(&CKembra::xpaReady), 0, 0, "XPA ready: 0"},
      {"feeder present", Entries(Key("feeder", "<dict/>")), byte(&CKembra::adfAvailable), 0, 1,
       "ADF available: 1"},
      {"no feeder", "", byte(&CKembra::adfAvailable), 0, 0, "ADF available: 0"},
      {"colour", "", byte(&CKembra::scannerHasColor), 0, 1, "Scanner Has Color = TRUE"},
      {"no colour", Key("device-info", Dict(Key("flags", Int(6)))),
       byte(&CKembra::scannerHasColor), 0, 0, "Scanner Has Color = FALSE"},
      {"deepest flatbed depth", "",
       [](CKembraTestModel& d) {
         // Starts at 0, so the expected 16 has to be written by the query.
         std::uint8_t v = 0;
         const auto r = d.maxPixelDepth(0, 0, &v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 16, "Max Pixel Depth: 16"},
      {"a depth list starting with 0",
       Key("device-info", Dict(Key("colorDepths", "<array>" + Int(0) + Int(8) + "</array>"))),
       [](CKembraTestModel& d) {
         // Starts at 9, so the expected 0 is really written. The list holds 0 and then 8, and the
         // answer 0 shows that the 8 behind the zero does not count.
         std::uint8_t v = 9;
         const auto r = d.maxPixelDepth(0, 0, &v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 0, "Max Pixel Depth: 0"},
      {"depth of adapter and feeder", "",
       [](CKembraTestModel& d) {
         std::uint8_t v = 9;
         // The two leading arguments choose the adapter and the feeder. Asking for both at once is
         // refused with 0x80000003, and the 9 stays in place.
         const auto r = d.maxPixelDepth(1, 1, &v);
         return std::pair{r, static_cast<long long>(v)};
       },
       std::int32_t(0x80000003), 9, nullptr},
      {"gamma for 8 bits", "", byte(&CKembra::needsGammaTable), 0, 1, "Needs Gamma Table = YES"},
      {"gamma for 16 bits", "",
       [](CKembraTestModel& d) {
         // The depth is set directly on the driver, without a scan. The row before leaves it as
         // opening set it and gets YES; 16 bits per channel gets NO.
         d.fBitsPerChannel = 16;
         std::uint8_t v = 9;
         const auto r = d.needsGammaTable(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 0, "Needs Gamma Table = NO"},
      {"feeder type without a feeder", "",
       [](CKembraTestModel& d) {
         ADFTYPE v = 9;
         const auto r = d.getADFType(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       std::int32_t(0x80040001), 9, nullptr},
      {"feeder rotation", Entries(Key("duplex", Info(Key("rotation", Int(90))))),
       [](CKembraTestModel& d) {
         // The product has a duplex entry and no feeder entry, so the 90 degrees can come only
         // from the duplex record.
         std::uint16_t v = 0;
         const auto r = d.getADFRotation(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 90, "ADF rotation: 90"},
      {"adapter rotation without templates",
       Entries(Key("adapter", Info(Key("rotation", Int(180))))),
       [](CKembraTestModel& d) {
         std::uint16_t v = 0;
         const auto r = d.getXPARotation(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 180, "XPA rotation: 180"},
      {"template rotation past the count",
       Entries(Key("adapter", "<dict/>") +
               Key("templates", Dict(Key("templates", "<array><dict/></array>")))),
       [](CKembraTestModel& d) {
         // The device lists one template and index 1 is refused, so indexes count from 0 and the
         // count itself is already out of range. The 7 stays as it was.
         std::uint16_t v = 7;
         const auto r = d.getXPARotation2(1, &v);
         return std::pair{r, static_cast<long long>(v)};
       },
       std::int32_t(0x80000003), 7, nullptr},
      {"a feeder that cannot rescan", Entries(Key("feeder", Info(Key("feederType", Int(1))))),
       byte(&CKembra::getRescanCapable), 0, 0, "Rescan Capable: FALSE"},
      {"the flatbed of that scanner", Entries(Key("feeder", Info(Key("feederType", Int(1))))),
       [](CKembraTestModel& d) {
         // Same device as the row before, where getRescanCapable answered 0 for the scanner as a
         // whole. With source 0, the flatbed, the answer is 1: the feeder's limit does not carry
         // over to the glass.
         std::uint8_t v = 9;
         const auto r = d.getRescanCapable2(&v, 0);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 1, "Rescan Capable: TRUE"},
      {"scroll-fed", Key("device-info", Dict(Key("scannerType", Int(1)))),
       [](CKembraTestModel& d) {
         SCANNER_TYPE v = kScannerFlatbed;
         const auto r = d.getScannerType(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 1, "Type = SCROLL FED"},
      {"duplex without software control",
       Entries(Key("feeder", Info(Key("duplexFlags", Int(1)))) +
               Key("duplex", Info(Key("controlPresent", Int(1)) + Key("duplexFlags", Int(2))))),
       byte(&CKembra::getDuplexSWControlAvailable), 0, 0, "duplex SW control available: FALSE"},
      {"duplex with it",
       Entries(Key("feeder", Info(Key("duplexFlags", Int(1)))) + Key("duplex", "<dict/>")),
       byte(&CKembra::getDuplexSWControlAvailable), 0, 1, "duplex SW control available: TRUE"},
      {"duplex state read from the device",
       Entries(Key("feeder", Info(Key("duplexFlags", Int(1)))) +
               Key("duplex",
                   Dict(Key("info", Dict(Key("controlPresent", Int(1)) +
                                         Key("duplexFlags", Int(3)))) +
                        Key("enabled", "<true/>")))),
       byte(&CKembra::getDuplexEnabled), 0, 1, "duplex enabled: TRUE"},
      {"6-colour flatbed", Key("device-info", Dict(Key("flags", Int(15)))),
       byte(&CKembra::get6ColorCapable), 0, 1, "6 color capable: TRUE"},
      {"hardware dust and scratch on the adapter",
       Entries(Key("adapter", Info(Key("flags2", Int(16))))), byte(&CKembra::getHWDSCapable), 0,
       1, "HW D&S capable: TRUE"},
      {"colour matrix", Entries(Key("colorMatrix", "<dict/>")), byte(&CKembra::HWMatrixAvail), 0,
       1, "Matrix Avail: TRUE"},
      {"paper in the feeder", Entries(Key("feeder", "<dict/>")), byte(&CKembra::adfReady), 0, 1,
       "ADF ready: 1"},
      {"an empty feeder", Entries(Key("feeder", Dict(Key("pages", Int(0))))),
       byte(&CKembra::adfReady), 0, 0, "ADF ready: 0"},
      {"no born-on date", "",
       [](CKembraTestModel& d) {
         // Without an nvramWrapper entry the query fails with 0x80000008 and must not write a
         // date, so the 7 survives.
         std::uint32_t v = 7;
         const auto r = d.getBornOnDate(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       std::int32_t(0x80000008), 7, nullptr},
      {"the born-on date written at opening", Entries(Key("nvramWrapper", "<dict/>")),
       [](CKembraTestModel& d) {
         // The expected number packs 3 into the low byte, 2 into the next byte and 2001 into the
         // upper half, which gives 0x07D10203. The 7 stored here cannot be mistaken for it.
         std::uint32_t v = 7;
         const auto r = d.getBornOnDate(&v);
         return std::pair{r, static_cast<long long>(v)};
       },
       0, 3 | 2 << 8 | 2001 << 16, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(row.product);
    // The driver of the previous row is dropped before the next Open(), so no state it cached from
    // another device can answer for this row.
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    const auto [result, answer] = row.ask(Driver());
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(answer, row.answer);
    if (row.line != nullptr) {
      // The added newline ties the match to the end of the log line: "ADF rotation: 90" would not
      // be satisfied by "ADF rotation: 900". Text in front of the message is ignored.
      EXPECT_NE(LogText().find(std::string(row.line) + "\n"), std::string::npos);
    }
    EXPECT_EQ(Driver().closeDriver(), 0);
    // Checked after closeDriver(), so locks released only by closing count as released, and one
    // still held at the end fails the row.
    EXPECT_EQ(FinalDepth(), 0);
  }
}

// The model text comes from a field of fixed size that may be completely filled. Reading has to
// stop at the field's end even when no terminator is there, both in the answer and in the log.
TEST_F(KembraQueriesTest, TextsAreReadWithinTheirFields) {
  Product(Entries(Key("adapter", Info(Key("model", "<string>XPA7</string>"))) +
                  Key("properties", "<dict/>")));
  ASSERT_EQ(Open(), 0);
  // A model field without its terminator, and text after it.
  std::memset(Driver().fDeviceInfo.model, 'M', sizeof Driver().fDeviceInfo.model);
  // 0x4141 is two letters A in memory. A read that ran past the model field would pick them up and
  // return more than the 16 letters M.
  Driver().fDeviceInfo.warmUpSeconds = 0x4141;
  wchar_t* model = nullptr;
  ASSERT_EQ(Driver().getScannerModelNumber(&model), 0);
  EXPECT_EQ(std::wstring(model), std::wstring(16, L'M'));
  // The query hands over an array it allocated, and the caller frees it with delete[]. It has to
  // happen before the same pointer is passed to the next query, or the first array is lost.
  delete[] model;
  ASSERT_EQ(Driver().getXPAModelNumber(&model), 0);
  EXPECT_EQ(std::wstring(model), L"XPA7");
  delete[] model;
  // Here the caller owns the buffer and passes its size in characters, unlike the two model
  // queries, which allocate their answer.
  wchar_t version[16] = {};
  ASSERT_EQ(Driver().getFirmwareVersion(version, 16), 0);
  EXPECT_EQ(std::wstring(version), L"1.00");
  // The newline directly after the sixteenth M shows that the logged text is cut at the field's
  // end too.
  EXPECT_NE(LogText().find("Scanner Model: MMMMMMMMMMMMMMMM\n"), std::string::npos);
}

// Walks through the order in which the driver decides. A known fCurrentLamp settles the answer
// alone; otherwise the adapterLamp entry is asked, then the CurrentLampOn property, and last the
// flatbed lamp's own state.
TEST_F(KembraQueriesTest, TheLampIsAskedTheWayTheDeviceTellsIt) {
  // Which source the simulated device offers for telling the lit lamp. With kNeither only the
  // flatbed lamp's own state is left.
  enum Way { kAdapterLamp, kProperty, kNeither };
  struct Row {
    const char* what;
    // The lamp the driver believes is lit. Any value but kLampNone answers without looking at the
    // device, so in "known adapter, flatbed asked" the lit flatbed still gives 0.
    CURRENT_LAMP current;
    Way way;
    bool flatbedLit;  // the flatbed lamp's own state
    int active;       // the adapter lamp lit (1) or "CurrentLampOn" (1, 2)
    std::uint8_t askAdapter;
    std::uint8_t lit;
    const char* switchedOn;  // the lamp switched on again; null: none
  };
  // A lamp is switched on again only when the driver did not know it and the adapter lamp or the
  // property names the lamp asked about. Property 1 with the flatbed asked gives lit 1 and
  // scanner.lampOn although the flatbed was dark; the fallback to the flatbed's own state switches
  // nothing.
  const Row rows[] = {
      {"known flatbed, flatbed asked", kLampFlatbed, kNeither, true, 0, 0, 1, nullptr},
      {"known flatbed, adapter asked", kLampFlatbed, kNeither, true, 0, 1, 0, nullptr},
      {"known adapter, flatbed asked", kLampXPA, kNeither, true, 0, 0, 0, nullptr},
      {"known adapter, adapter lamp", kLampXPA, kAdapterLamp, false, 1, 1, 1, nullptr},
      {"known adapter, no adapter lamp", kLampXPA, kNeither, true, 0, 1, 1, nullptr},
      {"adapter lamp lit, adapter asked", kLampNone, kAdapterLamp, false, 1, 1, 1,
       "adapter.lampOn"},
      {"adapter lamp lit, flatbed asked", kLampNone, kAdapterLamp, true, 1, 0, 0, nullptr},
      {"adapter lamp dark, adapter asked", kLampNone, kAdapterLamp, true, 0, 1, 0, nullptr},
      {"adapter lamp dark, flatbed asked", kLampNone, kAdapterLamp, true, 0, 0, 1,
       "scanner.lampOn"},
      {"property 2, adapter asked", kLampNone, kProperty, false, 2, 1, 1, "adapter.lampOn"},
      {"property 2, flatbed asked", kLampNone, kProperty, true, 2, 0, 0, nullptr},
      {"property 1, flatbed asked", kLampNone, kProperty, false, 1, 0, 1, "scanner.lampOn"},
      {"no property, flatbed asked", kLampNone, kProperty, true, 0, 0, 1, nullptr},
      {"no property, adapter asked", kLampNone, kProperty, true, 0, 1, 0, nullptr},
      {"neither, flatbed asked", kLampNone, kNeither, true, 0, 0, 1, nullptr},
      {"neither, adapter asked", kLampNone, kNeither, true, 0, 1, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string entries = Key("adapter", "<dict/>");
    if (row.way == kAdapterLamp) entries += Key("adapterLamp", "<dict/>");
    // With active 0 the properties entry exists but holds no CurrentLampOn. This tests the
    // fallback for a missing value, which is a different case from a missing entry.
    if (row.way == kProperty)
      entries +=
          Key("properties", row.active == 0
                                ? "<dict/>"
                                : Dict(Key("number", Dict(Key("CurrentLampOn", Int(row.active))))));
    Product(Entries(entries));
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    CKembraTestModel& d = Driver();
    // The lamps as the row has them, and the lamp the driver knows.
    std::uint32_t error = 0;
    // The lamps are switched through the device interfaces and not through the driver, so the
    // driver learns nothing about them from this.
    if (row.flatbedLit) {
      ASSERT_GE(d.fScanner->lampOn(d.fSession, &error), 0);
    }
    if (row.way == kAdapterLamp && row.active == 1) {
      ASSERT_GE(d.fAdapter->lampOn(d.fSession, &error), 0);
    }
    // Set after Open() and after the lamps, so whatever opening left in the field does not decide
    // the row.
    d.fCurrentLamp = row.current;
    // The lampOn calls made above must not count, so the journal is marked after them and just
    // before the query.
    Mark();
    std::uint8_t lit = 9;
    EXPECT_EQ(d.getLampStatus(&lit, row.askAdapter), 0);
    EXPECT_EQ(lit, row.lit);
    // Both lamps are checked in every row, so switching the wrong lamp, or both, fails as well as
    // switching none.
    for (const char* lamp : {"adapter.lampOn", "scanner.lampOn"})
      EXPECT_EQ(Called(lamp), row.switchedOn != nullptr && std::string(row.switchedOn) == lamp)
          << lamp;
    EXPECT_EQ(DepthNow(), 0);
    d.closeDriver();
  }
}

// Each lamp state is translated to a value of the device: 0 to 1, 1 to 13 and 2 to 60. State 3 has
// no translation and is refused before the device is locked.
TEST_F(KembraQueriesTest, TheLampTimeoutSendsTheDevicesValues) {
  Product(Entries(Key("lampTimeout", "<dict/>")));
  ASSERT_EQ(Open(), 0);
  struct Row {
    int state;
    IKembra::Result result;
    const char* sent;  // null: nothing sent, nothing locked
  };
  const Row rows[] = {{0, 0, "value=1"},
                      {1, 0, "value=13"},
                      {2, 0, "value=60"},
                      {3, std::int32_t(0x80000003), nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    Mark();
    // The cast lets the table hold 3, a state the driver has to refuse.
    EXPECT_EQ(Driver().setLampTimeout(LAMP_STATE(row.state)), row.result);
    const auto calls = DriverCalls();
    if (row.sent == nullptr) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // Exactly three calls: lock, set, unlock. The check is an ASSERT because calls[1] is read
    // next.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[1].find(std::string("lampTimeout.set s=2 lock=1 ") + row.sent),
              std::string::npos)
        << calls[1];
    EXPECT_EQ(DepthNow(), 0);
  }
}

// The tables reach the device inside a lock of their own, as every setting
// does: the journal shows the gamma call at depth 1, never unlocked.
TEST_F(KembraQueriesTest, GammaTablesAreSentUnderTheDeviceLock) {
  Product("<key>strict-locks</key><true/>");
  ASSERT_EQ(Open(), 0);
  std::vector<std::uint8_t> table(256);
  // A ramp in which entry i holds i, used for all three channels.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::uint8_t(i);
  Mark();
  EXPECT_EQ(Driver().setGammaTable(256, table.data(), table.data(), table.data()), 0);
  const auto calls = DriverCalls();
  ASSERT_EQ(calls.size(), 3u);
  // rfind with position 0 succeeds only at the start of the line. The lock count shown is the one
  // after the call, so the three lines read 1, 1 and 0.
  EXPECT_EQ(calls[0].rfind("scanner.lock s=2 lock=1 ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("scanner.gamma s=2 lock=1 ", 0), 0u) << calls[1];
  EXPECT_NE(calls[1].find("-> 0 terr=0"), std::string::npos) << calls[1];
  EXPECT_EQ(calls[1].find("unlocked"), std::string::npos) << calls[1];
  EXPECT_EQ(calls[2].rfind("scanner.unlock s=2 lock=0 ", 0), 0u) << calls[2];
  EXPECT_EQ(DepthNow(), 0);
}

// Device error 12 is planted in both settings and has to come back as 0x80040007 with the lock
// depth at 0 again. An early return between lock and unlock would leave the depth at 1.
TEST_F(KembraQueriesTest, AFailingSettingStillUnlocks) {
  Product(Entries(Key("lampTimeout", "<dict/>")) + "<key>faults</key><array>" +
          FaultItem("lampTimeout.set", 1, 12) + FaultItem("scanner.gamma", 1, 12) + "</array>");
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Driver().setLampTimeout(kLampStateNormal), std::int32_t(0x80040007));
  EXPECT_EQ(DepthNow(), 0);
  std::vector<std::uint8_t> table(256, 0);
  EXPECT_EQ(Driver().setGammaTable(256, table.data(), table.data(), table.data()),
            std::int32_t(0x80040007));
  EXPECT_EQ(DepthNow(), 0);
  // 255 entries are one short of the 256 an 8-bit channel needs. This is a bad argument, hence
  // 0x80000003 and not the device error above.
  EXPECT_EQ(Driver().setGammaTable(255, table.data(), table.data(), table.data()),
            std::int32_t(0x80000003));
  // Now the table size is right and only the depth is wrong. 16 bits per channel takes no gamma
  // table, which agrees with needsGammaTable answering NO, and the code is 0x80040001.
  Driver().fBitsPerChannel = 16;
  EXPECT_EQ(Driver().setGammaTable(256, table.data(), table.data(), table.data()),
            std::int32_t(0x80040001));
}

// A network connection holds the device as one lock level from Open() on. Only the answer 1, taken
// by someone else, makes the driver give it up; an unlisted answer such as 7 is reported as
// unknown and keeps the hold.
TEST_F(KembraQueriesTest, TheNetworkStateKeepsOrGivesUpTheReservation) {
  struct Row {
    int device;  // the state the device answers
    NETWORK_STATES answer;
    bool held;
  };
  const Row rows[] = {{2, kNetworkOurs, true},
                      {3, kNetworkFree, true},
                      {1, kNetworkTaken, false},
                      {7, kNetworkUnknown, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    Product(Entries(Key("network", Dict(Key("state", Int(row.device))))));
    fDriver.reset();
    ASSERT_EQ(Open(CKembra::kConnectionNetwork), 0);
    NETWORK_STATES state = NETWORK_STATES(0);
    EXPECT_EQ(Driver().getNetworkState(&state), 0);
    EXPECT_EQ(state, row.answer);
    EXPECT_EQ(Driver().fNetworkReserved, row.held ? 1 : 0);
    EXPECT_EQ(DepthNow(), row.held ? 1 : 0);
    // In the taken row nothing is held any more at this point. The call still has to answer 0 and
    // must not unlock a second time.
    EXPECT_EQ(Driver().putNetworkState(kNetworkTaken), 0);
    EXPECT_EQ(Driver().fNetworkReserved, 0);
    EXPECT_EQ(DepthNow(), 0);
    Driver().closeDriver();
  }
}

TEST_F(KembraQueriesTest, TheDriversEventsNeedTheEventsInterface) {
  // The sink lives on the stack, so AddRef and Release count nothing and never delete it.
  struct Sink : Zorla::IEventCallback {
    std::int32_t EventCallback(std::uint32_t, std::uint32_t, std::uint32_t,
                               std::uint32_t) override {
      return 0;
    }
    std::int32_t QueryInterface(const std::uint8_t*, void**) override { return -1; }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
  } sink;
  ASSERT_EQ(Open(), 0);
  std::uint32_t flags = 9, mask = 9;
  // Without the events interface this query still succeeds and overwrites both nines with 0, while
  // subscribing and unsubscribing are refused.
  EXPECT_EQ(Driver().getNotificationEvents(&flags, &mask), 0);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(Driver().getNotificationEvents(nullptr, &mask), std::int32_t(0x80000005));
  EXPECT_EQ(Driver().subscribeDriverEvents(1, &sink), std::int32_t(0x80000001));
  EXPECT_EQ(Driver().unsubscribeDriverEvents(1), std::int32_t(0x80000001));
  Driver().closeDriver();

  Product(Entries(Key("eventNotify", "<dict/>")));
  fDriver.reset();
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Driver().getNotificationEvents(&flags, &mask), 0);
  EXPECT_EQ(flags, 1u);
  // 0x7E is bits 1 to 6, that is 2 + 4 + 8 + 16 + 32 + 64.
  EXPECT_EQ(mask, 0x7Eu);
  EXPECT_EQ(Driver().subscribeDriverEvents(1, nullptr), std::int32_t(0x80000005));
  Mark();
  EXPECT_EQ(Driver().subscribeDriverEvents(0x7E, &sink), 0);
  // Six event bits in one mask make a single subscribe call, not one per bit.
  EXPECT_EQ(Calls("eventNotify.subscribe").size(), 1u);
  EXPECT_EQ(DepthNow(), 0);
  // The driver belongs to the fixture and outlives this function, while the sink does not. The
  // subscription has to end before the sink goes out of scope.
  EXPECT_EQ(Driver().unsubscribeDriverEvents(0x7E), 0);
  EXPECT_EQ(DepthNow(), 0);
}

// One device code can mean different things. Code 7 gives 0x8004000B while no scan is described
// and 0x80040005 once an adapter scan is.
TEST_F(KembraQueriesTest, TheErrorMappingKnowsTheScanAndTheDevice) {
  Product(
      Key("device-info", Dict(Key("scannerType", Int(1)))) +
      Entries(Key("adapter", "<dict/>") + Key("feederDetail", Dict(Key("jam-place", Int(131))))));
  ASSERT_EQ(Open(), 0);
  CKembraTestModel& d = Driver();
  EXPECT_EQ(d.mapZorlaError(7), std::int32_t(0x8004000B));
  d.fScanProps.useXPA = 1;
  // Set together with useXPA: the flag marks fScanProps as filled in, and the mapping before it
  // was set gave the general answer.
  d.fScanPropsValid = 1;
  EXPECT_EQ(d.mapZorlaError(7), std::int32_t(0x80040005));
  // The same 0x80040012 that firstScanInit4 answers for an empty feeder on a scroll-fed scanner,
  // which is the type this product describes.
  EXPECT_EQ(d.mapZorlaError(101), std::int32_t(0x80040012));
  EXPECT_EQ(d.mapZorlaError(100), std::int32_t(0x80040017));
}

}  // namespace
