#pragma once
// A test double of the printer model: every operation throws
// AOrvNotReadyException naming itself, except those a test mocks (or answers
// through the table of ListedPrinterInformation).

#include <gmock/gmock.h>

#include <string>

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvString.h"
#include "tests/support/ListedPrinterInformation.h"

// Every operation of the model is in the list, in slot order.
#define ORV_COUNT_OPERATION(Result, Name, Parameters, Qualifier) +1
static_assert(0 ORV_PRINTER_INFORMATION_OPERATIONS(ORV_COUNT_OPERATION) == 147);
#undef ORV_COUNT_OPERATION

// Every operation throws AOrvNotReadyException naming itself.
using PrinterInformationStub = orv_test::ListedPrinterInformation;

class MockPrinterInformation : public PrinterInformationStub {
 public:
  MOCK_METHOD(com_orv_cups_tessel1_util_1_0::AOrvString, GetRegisteredClass,
              (com_orv_cups_tessel1_util_1_0::AOrvString), (const, override));

  // The model registers `className` for `role`.
  void Registers(const char* role, const char* className) {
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
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no exception";
}
