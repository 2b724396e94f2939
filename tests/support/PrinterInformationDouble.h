#pragma once
// A test double of the printer model: every operation throws
// AOrvNotReadyException naming itself, except those a test mocks.

#include <gmock/gmock.h>

#include <string>

#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusTypes.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/ValuePick.h"
#include "platform/orvutils/settings/ISettingValue.h"

// Every operation of the model is in the list, in slot order.
#define ORV_COUNT_OPERATION(Result, Name, Parameters, Qualifier) +1
static_assert(0 ORV_PRINTER_INFORMATION_OPERATIONS(ORV_COUNT_OPERATION) == 147);
#undef ORV_COUNT_OPERATION

class PrinterInformationStub : public IPrinterInformation {
 public:
  std::int32_t Retain() override { return ++count_; }
  std::int32_t Release() override { return --count_; }
  std::int32_t GetRetainCount() const override { return count_; }

#define ORV_THROWING_OPERATION(Result, Name, Parameters, Qualifier)    \
  Result Name Parameters Qualifier override {                          \
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(#Name); \
  }
  ORV_PRINTER_INFORMATION_OPERATIONS(ORV_THROWING_OPERATION)
#undef ORV_THROWING_OPERATION

 private:
  std::int32_t count_ = 1;
};

class MockPrinterInformation : public PrinterInformationStub {
 public:
  MOCK_METHOD(com_orv_cups_tessel1_util_1_0::AOrvString, GetRegisteredClass,
              (com_orv_cups_tessel1_util_1_0::AOrvString), (const, override));

  // The model registers `className` for `role`.
  void Registers(char const* role, char const* className) {
    EXPECT_CALL(*this,
                GetRegisteredClass(testing::Eq(com_orv_cups_tessel1_util_1_0::AOrvString(role))))
        .WillRepeatedly(testing::Return(com_orv_cups_tessel1_util_1_0::AOrvString(className)));
  }
};

// The message of the exception `create` throws ("no exception" when none).
template <typename Create>
std::string MessageOf(Create&& create) {
  try {
    create();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "no exception";
}
