// Template substitution against a small reference of the rule.  The input
// is split at 0x00 bytes: the template first, then up to four parameters.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusTypes.h"
#include "driver/pdl/PDLServer/APDLServer.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/ValuePick.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/ISettingValue.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Every operation of the printer interface throws here, so a substitution that asks the model for
// anything beyond the template text shows up as an exception instead of silently using a made-up
// answer.
class ThrowingModel : public IPrinterInformation {
 public:
  // The counts are constant because the model below is a static object: no sequence of retain and
  // release calls may destroy it.
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
#define ORV_FUZZ_OPERATION(Result, Name, Parameters, Qualifier) \
  Result Name Parameters Qualifier override { throw AOrvNotReadyException(#Name); }
  ORV_PRINTER_INFORMATION_OPERATIONS(ORV_FUZZ_OPERATION)
#undef ORV_FUZZ_OPERATION
};

std::string gTemplate;

// A model that answers every template key with the fuzzed template.
class OneTemplate : public ThrowingModel {
 public:
  ABuffer GetPDLString(const AOrvString&) const override {
    return ABuffer(gTemplate.data(), gTemplate.size());
  }
};

// The rule, written plainly.
std::string Reference(std::string text, const std::vector<std::string>& parameters) {
  // Text before this position is finished and is not searched again.
  std::size_t scan = 0;
  for (;;) {
    std::size_t const start = text.find("$%", scan);
    if (start == std::string::npos) return text;
    std::size_t const end = text.find("%$", start + 2);
    if (end == std::string::npos) return text;
    std::string const digits = text.substr(start + 2, end - start - 2);
    // A non-digit between the marks means that this "$%" opens no parameter. The search moves on
    // by one character only, as a real mark may begin inside the rejected span: in "$%$%1%$" the
    // first try reads "$%1", the second finds parameter 1.
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
      scan = start + 1;
      continue;
    }
    // Leading zeros do not count, so "007" is 7. For "00" or an empty number the search gives
    // npos, which the minimum turns into the length, leaving an empty string that becomes number 0
    // below.
    std::string const significant =
        digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    // At most four parameters exist, so three significant digits are already too many; testing the
    // length first also keeps std::stoul from overflowing on long numbers.
    if (significant.size() > 2 ||
        (!significant.empty() && std::stoul(significant) > parameters.size())) {
      // An error replaces the whole result, including parameters already put in. The leading "!"
      // matches the mark that the fuzz entry puts before a caught exception's text.
      return "!Not enough parameters provided in APrinter::GetPCLString";
    }
    std::size_t const number = significant.empty() ? 0 : std::stoul(significant);
    if (number == 0) return "!Bad parameter number (0) in the XML file in APrinter::GetPCLString";
    const std::string& p = parameters[number - 1];
    text = text.substr(0, start) + p + text.substr(end + 2);
    // The scan resumes behind the inserted parameter, so marks inside a parameter's text are not
    // expanded.
    scan = start + p.size();
  }
}

class FuzzServer : public APDLServer {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    // Once five parts exist, further zero bytes are kept as data of the fourth parameter, so
    // parameters with embedded zeros are tried too.
    if (data[i] == 0 && parts.size() < 5) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  // This must be set before the server is asked, since the static model reads the global at each
  // call.
  gTemplate = parts[0];
  const std::vector<std::string> parameters(parts.begin() + 1, parts.end());
  std::vector<ABuffer> buffers;
  for (const std::string& p : parameters) buffers.emplace_back(p.data(), p.size());

  static OneTemplate model;
  static AJobSettings settings;
  ACRPDLServerEnvir::AConstructParam param{&model, &settings};
  FuzzServer* server =
      ABasicClassFactory<FuzzServer, KeyClassFactoryProtocol>::CreateObject(&param);
  std::string result;
  try {
    // Only the bad-parameter exception is an expected outcome; its text is compared with the
    // reference's error.
    const ABuffer bytes = server->GetPDLString(AOrvString("key"), buffers);
    result.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const AOrvBadParameterException& error) {
    result = std::string("!") + error.what();
  }
  server->Release();
  std::string const expected = Reference(parts[0], parameters);
  if (result != expected) {
    __builtin_trap();
  }
  return 0;
}
