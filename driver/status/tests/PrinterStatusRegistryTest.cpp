// The printer-status family root, the locked snapshot and the legal
// cartridge states.

#include <gtest/gtest.h>

#include <functional>

#include "driver/status/AZMFPrinterStatus.h"
#include "driver/status/tests/StatusTestSupport.h"
#include "tests/support/PrinterInformationDouble.h"

namespace status_test {
namespace {

// Answers every role with the one name it was given, which lets a test choose the class that
// Create looks up. The unnamed namespace keeps it apart from the class of the same name in the
// interpreter tests.
class NamingModel : public PrinterInformationStub {
 public:
  explicit NamingModel(const char* name) : fName(name) {}
  AOrvString GetRegisteredClass(AOrvString) const override { return AOrvString(fName); }

 private:
  const char* fName;
};

TEST(PrinterStatusRegistry, CreatesTheRegisteredClassOrSaysWhichIsMissing) {
  NamingModel zmf("AZMFPrinterStatus");
  // Create hands over a plain pointer with a retain count of 1. That reference belongs to the
  // test, which gives it back with Release below.
  IPrinterStatus* status = ACRPrinterStatus::Create(zmf);
  EXPECT_NE(dynamic_cast<AZMFPrinterStatus*>(status), nullptr);
  EXPECT_EQ(status->GetRetainCount(), 1);
  status->Release();
  // The message ends with the name that was asked for, so a wrong model entry can be found from
  // the text alone.
  EXPECT_EQ(MessageOf([] { ACRPrinterStatus::Create(NamingModel("ANoSuchStatus")); }),
            "ACRPrinterStatus::Create - not registered: ANoSuchStatus");
  EXPECT_EQ(MessageOf([] { ACRPrinterStatus::Create(NamingModel("")); }),
            "Empty key passed to 'AHashKey::AHashKey()'");
}

// Counts the lock's state and the source's value reads.
class CountingLock : public ILockable {
 public:
  // Counts and does not block, so several holds by one thread can be observed. A real exclusive
  // lock would hide how many were taken.
  bool Lock(std::uint32_t) override {
    ++held;
    return true;
  }
  void Unlock() override { --held; }
  int held = 0;
};
class CountingSource : public ADictionaryKeyValueInfo {
 public:
  // Counts the read and passes it on, so the typed reads still see the stored data.
  CFTypeRef GetValueForKey(const AOrvString& key) const override {
    ++reads;
    return ADictionaryKeyValueInfo::GetValueForKey(key);
  }
  // Mutable because the counted method is const.
  mutable int reads = 0;
};

TEST(PrinterStatusSnapshot, HoldsTheLockForItsLifeAndCopies) {
  CountingSource source;
  CountingLock lock;
  {
    APrinterStatusSnapshot first(source, lock);
    EXPECT_EQ(lock.held, 1);
    {
      // Each copy takes a hold of its own, also a copy of a copy: 1 for `first`, then 2, then 3.
      // If copies shared a hold without counting it, the first one destroyed would release the
      // lock under the others.
      APrinterStatusSnapshot second(first);
      APrinterStatusSnapshot third(second);
      EXPECT_EQ(lock.held, 3);
    }
    // Both copies are gone, 3 - 2 = 1, and `first` still holds the lock.
    EXPECT_EQ(lock.held, 1);
  }
  EXPECT_EQ(lock.held, 0);
}

TEST(PrinterStatusSnapshot, TypedReads) {
  CountingSource source;
  source.StoreData(
      Plist("<key>n</key><integer>7</integer><key>s</key><string>x</string>"
            "<key>a</key><array><dict><key>k</key><true/></dict></array>"));
  CountingLock lock;
  APrinterStatusSnapshot snapshot(source, lock);
  EXPECT_EQ(snapshot.TryGetValueForKey<AOrvString>(CFSTR("absent"), AOrvString("d")), "d");
  // Has to stay ahead of the other reads, because the counter is not reset and they would raise
  // it.
  EXPECT_EQ(source.reads, 0);  // an absent key is not read
  EXPECT_EQ(snapshot.GetValueForKey<long>(CFSTR("n")), 7);
  EXPECT_EQ(snapshot.TryGetValueForKey<AOrvString>(CFSTR("s"), AOrvString("d")), "x");
  EXPECT_EQ(snapshot.GetArraySize(CFSTR("a")), 1);
  EXPECT_TRUE(snapshot.GetArrayValueForKey<bool>(CFSTR("a"), 0, CFSTR("k")));
  EXPECT_TRUE(snapshot.ArrayAttributeExists(CFSTR("a"), 0, CFSTR("k")));
  EXPECT_FALSE(snapshot.ArrayAttributeExists(CFSTR("a"), 0, CFSTR("j")));
  // The four failures in order: a string read as a number, an absent key, index 1 in an array of
  // one element, and an absent key inside an existing element. GetValueForKey throws for the
  // absent key, where TryGetValueForKey above returns its default.
  for (auto read : std::vector<std::function<void()>>{
           [&] { snapshot.GetValueForKey<long>(CFSTR("s")); },
           [&] { snapshot.GetValueForKey<long>(CFSTR("absent")); },
           [&] { snapshot.GetArrayValueForKey<long>(CFSTR("a"), 1, CFSTR("k")); },
           [&] { snapshot.GetArrayValueForKey<long>(CFSTR("a"), 0, CFSTR("j")); }}) {
    EXPECT_THROW(read(), AOrvException);
  }
}

TEST(CartridgeStatus, LegalStatesByType) {
  // Starts with one entry to show that the call replaces the list and does not append: appending
  // would give 13 and not 12.
  std::list<CartridgeState> states{kCartridgeStateBad};
  CartridgeStatus::GetLegalStatesForType(kCartridgeTypePrintHead, states);
  EXPECT_EQ(states.size(), 12u);
  EXPECT_EQ(states.back(), kCartridgeStateWrongSlot);
  CartridgeStatus::GetLegalStatesForType(kCartridgeTypeComboPen, states);
  // The list still held 12 states before this call, so 21 and not 33 again shows replacement.
  EXPECT_EQ(states.size(), 21u);
  CartridgeStatus::GetLegalStatesForType(kCartridgeTypeInkSupply, states);
  EXPECT_EQ(states.front(), kCartridgeStateNormal);
  EXPECT_EQ(states.size(), 21u);
  CartridgeStatus::GetLegalStatesForType(kCartridgeTypeInvalid, states);
  EXPECT_TRUE(states.empty());
  // Filled again so that the next call has something to clear. With the list already empty, a call
  // that did nothing would pass too.
  states.push_back(kCartridgeStateBad);
  CartridgeStatus::GetLegalStatesForType(static_cast<CartridgeType>(9), states);
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace status_test
