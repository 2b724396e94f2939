#pragma once
// A printer model double driven by a table: each operation answers the value
// the table holds for its name and throws AOrvNotReadyException naming
// itself when the table has none. Built on the operation list, so it follows
// the interface as operations are added.
//
//   ListedPrinterInformation info;
//   info.Answer("GetModel", AOrvString("Tessel C620"))
//       .AnswerWith("GetZMFStatusConfiguration", [] { return std::make_unique<ADictionary>(); })
//       .Accept("SetJSServer");
//
// A value must be of the operation's result type exactly (a long for a long,
// an AOrvString for an AOrvString); another type throws std::logic_error
// naming the operation when the operation is called. Parameters are not
// looked at; operations that fill an out parameter answer only by a
// subclass of the test's own. Overloads of one name share its answer.
// Reading the table from several threads is safe; changing it is not.

#include <any>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusTypes.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/attributes/ValuePick.h"
#include "platform/orvutils/settings/ISettingValue.h"

namespace orv_test {

class ListedPrinterInformation : public IPrinterInformation {
 public:
  // `operation` answers a copy of `value`.
  template <class T>
  ListedPrinterInformation& Answer(const std::string& operation, T value) {
    fAnswers[operation] = std::function<T()>([value] { return value; });
    return *this;
  }
  // `operation` answers what `make` returns at each call (results that
  // cannot be copied, answers that throw).
  template <class F>
  ListedPrinterInformation& AnswerWith(const std::string& operation, F make) {
    using Result = std::invoke_result_t<F&>;
    fAnswers[operation] = std::function<Result()>(std::move(make));
    return *this;
  }
  // A void operation that returns without doing anything.
  ListedPrinterInformation& Accept(const std::string& operation) {
    return AnswerWith(operation, [] {});
  }
  // Takes the answer of `operation` out of the table.
  ListedPrinterInformation& Forget(const std::string& operation) {
    fAnswers.erase(operation);
    return *this;
  }

  std::int32_t Retain() override { return ++fCount; }
  std::int32_t Release() override { return --fCount; }
  std::int32_t GetRetainCount() const override { return fCount; }

#define ORV_LISTED_OPERATION(Result, Name, Parameters, Qualifier) \
  Result Name Parameters Qualifier override { return Respond<Result>(#Name); }
  ORV_PRINTER_INFORMATION_OPERATIONS(ORV_LISTED_OPERATION)
#undef ORV_LISTED_OPERATION

 private:
  template <class Result>
  Result Respond(const char* operation) const {
    const auto entry = fAnswers.find(operation);
    if (entry == fAnswers.end()) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException(operation);
    }
    if (const auto* answer = std::any_cast<std::function<Result()>>(&entry->second)) {
      return (*answer)();
    }
    throw std::logic_error(std::string("ListedPrinterInformation: the answer of ") + operation +
                           " is not of its result type");
  }

  std::map<std::string, std::any, std::less<>> fAnswers;
  std::int32_t fCount = 1;
};

}  // namespace orv_test
