/*
 * Turns a CUPS filter command line into a checked job, turns that job back into the argument
 * vector of a child filter, and asks the CUPS server to cancel it. Both constructors run
 * Construct, which parses, and then Validate, which rejects values that parsed but cannot be used.
 * The setters store without checking, so GetArguments validates again before it builds anything.
 * Queue name, text conversion and server address all come from fEnvironment, which therefore has
 * to be in place before Construct runs.
 */
#include "driver/process/AJob.h"

#include "driver/process/AParamHolder.h"
#include "driver/process/System.h"
#include "platform/orvutils/AOrvException.h"

#include <cups/cups.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The IPP natural language of a locale name: "en.UTF-8" (as cupsd sets
// LANG) gives "en", "de_DE.UTF-8" gives "de-de"; C and POSIX give "en".
// cupsd refuses a request that carries the locale name itself.
std::string NaturalLanguage(const std::string& locale) {
  std::string tag = locale.substr(0, locale.find_first_of(".@"));
  // The test looks at what is left after the cut, so "C.UTF-8" gives "en" just as "C" does, and so
  // does a locale that is empty or starts with its codeset.
  if (tag.empty() || tag == "C" || tag == "POSIX") return "en";
  // std::tolower is undefined for a negative char, hence the step through unsigned char.
  for (char& c : tag)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tag;
}

}  // namespace

AJob::AJob(const char** argv, int argc) {
  Construct(argv, argc);
  Validate();
}

AJob::AJob(const AEnvironment& environment, const char** argv, int argc)
    : fEnvironment(environment) {
  Construct(argv, argc);
  Validate();
}

AJob& AJob::operator=(const AJob& other) {
  // The copy is made before this object changes, so a copy that throws leaves it as it was, and
  // self-assignment needs no test.
  AJob copy(other);
  swap(copy);
  return *this;
}

void AJob::swap(AJob& other) noexcept {
  fEnvironment.swap(other.fEnvironment);
  ACupsOptions options(fOptions);
  fOptions = other.fOptions;
  other.fOptions = options;
  std::swap(fJobId, other.fJobId);
  fShortUserName.Swap(other.fShortUserName);
  fJobTitle.Swap(other.fJobTitle);
  std::swap(fCopies, other.fCopies);
  fJobFilePath.Swap(other.fJobFilePath);
}

void AJob::Construct(const char** argv, int argc) {
  int count = argc;
  // A null argv with argc 0 keeps the count at 0 and ends in the usage exception below.
  if (count == 0 && argv)
    while (argv[count]) ++count;
  // The count includes argv[0], which is not read here. Past this check argv[1] to argv[5] are
  // known to exist.
  if (count != 6 && count != 7)
    throw AOrvBadParameterException(
        "Usage: printer-id jobId userName jobTitle copies options [file]", 0, nullptr);
  fJobId = AEnvironment::toNumber(fEnvironment.toString(argv[1]), 0);
  fShortUserName = fEnvironment.toString(argv[2]);
  fJobTitle = fEnvironment.toString(argv[3]);
  fCopies = AEnvironment::toNumber(fEnvironment.toString(argv[4]), 0);
  SetOptions(ACupsOptions(fEnvironment.toString(argv[5])));
  if (count == 7) {
    fJobFilePath = fEnvironment.toString(argv[6]);
    // GetArguments takes an empty path to mean that there is no file, so an empty seventh argument
    // would silently turn into a six-argument call for the child.
    if (fJobFilePath.IsEmpty())
      throw AOrvBadParameterException("'AJob::AJob()' - job file is not a valid file url", 0,
                                      nullptr);
  }
}

void AJob::Validate() const {
  fEnvironment.Validate();
  // A job id is a positive IPP integer: a larger text saturates and must
  // not reach a cancel request.
  if (fJobId <= 0 || fJobId > INT_MAX)
    throw AOrvNotReadyException("'AJob::Validate()' - invalid Job Id", 0, nullptr);
  if (fShortUserName.IsEmpty())
    throw AOrvNotReadyException("'AJob::Validate()' - invalid User Name", 0, nullptr);
  if (fJobTitle.IsEmpty())
    throw AOrvNotReadyException("'AJob::Validate()' - invalid Job Title", 0, nullptr);
  if (fCopies == 0) throw AOrvNotReadyException("'AJob::Validate()' - invalid Copies", 0, nullptr);
}

// A text that cannot be converted becomes an empty string, not a null pointer: a null in slot 3,
// say, would end the vector there, and the child would lose title, copies, options and file. The
// copy is made with new[] because AParamHolder frees its strings with delete[].
array_auto_ptr<char> AJob::makeArg(const AOrvString& text) const {
  const char* converted = nullptr;
  try {
    converted = text.GetCString(fEnvironment.GetTextEncoding());
  } catch (const AOrvException&) {
    converted = nullptr;
  }
  if (!converted) converted = "";
  const size_t length = std::strlen(converted);
  char* copy = new char[length + 1];
  std::memcpy(copy, converted, length + 1);
  return array_auto_ptr<char>(copy);
}

const char** AJob::GetArguments() const {
  Validate();
  const bool withFile = !fJobFilePath.IsEmpty();
  // Seven arguments get eight slots, all null at first, so the vector is terminated from the
  // start.
  AParamHolder holder(withFile ? 7UL : 6UL);
  const char** slots = holder.get();
  const AOrvString texts[7] = {
      fEnvironment.GetQueueName(),    fEnvironment.toString(fJobId),      fShortUserName, fJobTitle,
      fEnvironment.toString(fCopies), fOptions.GetStringRepresentation(), fJobFilePath,
  };
  // Slots are filled from the front without gaps. If makeArg throws at slot 4, the holder's
  // destructor finds strings 0 to 3 before the first null and frees them.
  for (size_t i = 0; i < (withFile ? 7u : 6u); ++i) slots[i] = makeArg(texts[i]).release();
  return holder.release();
}

void AJob::Cancel() const {
  // Taken outside the try block, so that the handler resumes a hold that was really taken.
  System::Signal::Hold();
  try {
    const int port = static_cast<int>(static_cast<unsigned short>(fEnvironment.GetIPPPortNumber()));
    const std::string host = fEnvironment.GetCUPSServerHost().GetCString();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    http_t* http = httpConnect(host.c_str(), port);
#pragma GCC diagnostic pop
    if (!http)
      throw AOrvException(System::kRequestFailedError,
                          "'AJob::CancelJob()' - unable to connect to server", 0, nullptr);
    // cupsDoFileRequest frees the request itself, so it is not deleted here; the response belongs
    // to this method.
    ipp_t* request = ippNew();
    ippSetOperation(request, IPP_OP_CANCEL_JOB);
    ippSetRequestId(request, 1);
    // IPP requires the charset and then the natural language as the first two operation
    // attributes, followed by the target, here printer-uri with job-id. Keep this order.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 fEnvironment.GetEncodingName().GetCString());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
                 nullptr, NaturalLanguage(fEnvironment.GetLanguage().GetCString()).c_str());
    // CUPS_SERVER is a socket path under cupsd: the printer's URI then
    // names the local host.
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr,
                     host.empty() || host[0] == '/' ? "localhost" : host.c_str(), port,
                     "/printers/%s", fEnvironment.GetQueueName().GetCString());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    // The cast keeps the value of an id that passed Validate, whose upper bound is INT_MAX.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", static_cast<int>(fJobId));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 fShortUserName.GetCString());
    if (ipp_t* response = cupsDoFileRequest(http, request, "/jobs/", nullptr)) ippDelete(response);
    httpClose(http);
  } catch (...) {
    System::Signal::Resume(false);
    throw;
  }
  System::Signal::Resume(false);
}
