#include "driver/process/AEnvironment.h"

#include "driver/process/AParamHolder.h"
#include "platform/orvutils/AOrvException.h"

#include <cups/cups.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

void com_orv_cups_tessel1_util_1_0::AcquireableTraits<ppd_file_t>::_Release(ppd_file_t* ppd) {
  if (ppd) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ppdClose(ppd);
#pragma GCC diagnostic pop
  }
}

const CFStringRef kENV_CHARSET = CFSTR("CHARSET");
const CFStringRef kENV_LANG = CFSTR("LANG");
const CFStringRef kENV_PPD = CFSTR("PPD");
const CFStringRef kENV_CUPS_SERVERROOT = CFSTR("CUPS_SERVERROOT");
const CFStringRef kENV_TMPDIR = CFSTR("TMPDIR");
const CFStringRef kENV_CUPS_DATADIR = CFSTR("CUPS_DATADIR");
const CFStringRef kENV_CUPS_FONTDIR = CFSTR("CUPS_FONTPATH");
const CFStringRef kENV_CUPS_SERVER = CFSTR("CUPS_SERVER");
const CFStringRef kENV_IPP_PORT = CFSTR("IPP_PORT");
const CFStringRef kENV_CONTENT_TYPE = CFSTR("CONTENT_TYPE");
const CFStringRef kENV_QUEUE_NAME = CFSTR("PRINTER");
const CFStringRef kENV_CLASS_NAME = CFSTR("CLASS");
const CFStringRef kENV_DEVICE_URI = CFSTR("DEVICE_URI");
const CFStringRef kENV_CLASSIFICATION = CFSTR("CLASSIFICATION");
const CFStringRef kENV_PROCESS_PATH = CFSTR("CFProcessPath");

const AEnvironment::Variable AEnvironment::kVariables[15] = {
    {&kENV_CHARSET, nullptr, false, nullptr},
    {&kENV_LANG, &AEnvironment::fLanguage, true, "no Language set"},
    {&kENV_PPD, &AEnvironment::fMasterPPDPath, true, "no Master PPD URL set"},
    {&kENV_CUPS_SERVERROOT, &AEnvironment::fCUPSRootPath, true, "no CUPS Root Dir URL set"},
    {&kENV_TMPDIR, &AEnvironment::fCUPSTempDirPath, true, "no CUPS Temp Dir URL set"},
    {&kENV_CUPS_DATADIR, &AEnvironment::fCUPSDataDirPath, true, "no CUPS Data Dir URL set"},
    // CUPS 2.4 no longer sets it.
    {&kENV_CUPS_FONTDIR, &AEnvironment::fCUPSFontDirPath, false, "no CUPS Font Dir URL set"},
    {&kENV_CUPS_SERVER, &AEnvironment::fCUPSServerHost, true, "no CUPS Server Host Name set"},
    {&kENV_IPP_PORT, nullptr, false, nullptr},
    {&kENV_CONTENT_TYPE, &AEnvironment::fContentType, true, "no Content Type set"},
    {&kENV_QUEUE_NAME, &AEnvironment::fQueueName, true, "no Queue Name set"},
    {&kENV_CLASS_NAME, &AEnvironment::fClassName, false, nullptr},
    {&kENV_DEVICE_URI, &AEnvironment::fDeviceURI, true, "no Device URI set"},
    {&kENV_CLASSIFICATION, &AEnvironment::fClassification, false, nullptr},
    // Never set on Linux; the executable's own path stands in.
    {&kENV_PROCESS_PATH, &AEnvironment::fExecutablePath, false, nullptr},
};

namespace {

const char* const sgOtherEnvironmentKeys[] = {
    "PATH",
    "USER",
    "SOFTWARE",
    "RIP_MAX_CACHE",
    "VG_ARGS",
    "LD_ASSUME_KERNEL",
    "LD_LIBRARY_PATH",
    "LD_PRELOAD",
    "DYLD_LIBRARY_PATH",
    "SHLIB_PATH",
    "NLSPATH",
    "TZ",
    "CUPS_CACHEDIR",
    "CUPS_DOCROOT",
    "CUPS_REQUESTROOT",
    "CUPS_SERVERBIN",
    "CUPS_STATEDIR",
    "SERVER_ADMIN",
    "FINAL_CONTENT_TYPE",
};

// A C string in `encoding`, or null when the text cannot be written in it.
const char* CStringOrNull(const AOrvString& text, CFStringEncoding encoding) {
  try {
    return text.GetCString(encoding);
  } catch (const AOrvException&) {
    return nullptr;
  }
}

// Variable names are ASCII and looked up as they are, whatever the job's
// charset.
const char* NameOf(const AOrvString& name) { return CStringOrNull(name, kCFStringEncodingUTF8); }

AOrvString OwnExecutablePath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return AOrvString();
  path[n] = '\0';
  return AOrvString(path);
}

}  // namespace

AEnvironment::AEnvironment()
    : fEncoding(kCFStringEncodingUTF8), fIPPPort(0), fPPDLock(std::make_unique<std::mutex>()) {
  SetEncodingName(getEnv(AOrvString(kENV_CHARSET)));
  for (const Variable& variable : kVariables) {
    if (variable.field) this->*variable.field = getEnv(AOrvString(*variable.name));
  }
  fIPPPort = toNumber(getEnv(AOrvString(kENV_IPP_PORT)), ippPort());
  if (fExecutablePath.IsEmpty()) fExecutablePath = OwnExecutablePath();
  Validate();
}

AEnvironment::AEnvironment(const AEnvironment& other)
    : fEncoding(other.fEncoding),
      fLanguage(other.fLanguage),
      fMasterPPDPath(other.fMasterPPDPath),
      fCUPSRootPath(other.fCUPSRootPath),
      fCUPSTempDirPath(other.fCUPSTempDirPath),
      fCUPSDataDirPath(other.fCUPSDataDirPath),
      fCUPSFontDirPath(other.fCUPSFontDirPath),
      fCUPSServerHost(other.fCUPSServerHost),
      fIPPPort(other.fIPPPort),
      fContentType(other.fContentType),
      fQueueName(other.fQueueName),
      fClassName(other.fClassName),
      fDeviceURI(other.fDeviceURI),
      fClassification(other.fClassification),
      fExecutablePath(other.fExecutablePath),
      fPPDLock(std::make_unique<std::mutex>()) {}

AEnvironment& AEnvironment::operator=(const AEnvironment& other) {
  AEnvironment copy(other);
  swap(copy);
  return *this;
}

AEnvironment::~AEnvironment() = default;

void AEnvironment::swap(AEnvironment& other) noexcept {
  std::swap(fEncoding, other.fEncoding);
  fCompiledPPD.swap(other.fCompiledPPD);
  for (const Variable& variable : kVariables)
    if (variable.field) (this->*variable.field).Swap(other.*variable.field);
  std::swap(fIPPPort, other.fIPPPort);
}

void AEnvironment::Validate() const {
  for (const Variable& variable : kVariables) {
    if (variable.required && (this->*variable.field).IsEmpty())
      throw AOrvNotReadyException(variable.missing, 0, nullptr);
  }
}

AOrvString AEnvironment::GetEncodingName() const {
  CFStringRef name = CFStringConvertEncodingToIANACharSetName(fEncoding);
  return name ? AOrvString(name) : AOrvString();
}

void AEnvironment::SetEncoding(unsigned long encoding) {
  if (encoding != kCFStringEncodingInvalidId) fEncoding = static_cast<CFStringEncoding>(encoding);
}

void AEnvironment::SetEncodingName(const AOrvString& name) {
  SetEncoding(CFStringConvertIANACharSetNameToEncoding(name.GetCFString()));
}

CFStringEncoding AEnvironment::GetTextEncoding() const {
  switch (fEncoding) {
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      return kCFStringEncodingUTF8;
    default:
      return fEncoding;
  }
}

AOrvString AEnvironment::getEnv(const AOrvString& name) const {
  const char* key = NameOf(name);
  const char* value = key ? std::getenv(key) : nullptr;
  if (!value) return AOrvString();
  if (*value == '=') ++value;
  try {
    return AOrvString(value, GetTextEncoding());
  } catch (const AOrvException&) {
    // Bytes that are not text in the job's encoding are kept as they are.
    return AOrvString(value, kCFStringEncodingISOLatin1);
  }
}

long AEnvironment::toNumber(const AOrvString& text, long fallback) {
  const char* digits = CStringOrNull(text, AOrvString::GetDefaultEncoding());
  if (!digits || !*digits) return fallback;
  char* end = nullptr;
  const long number = std::strtol(digits, &end, 10);
  return end == digits ? fallback : number;
}

AOrvString AEnvironment::toString(const char* text) const {
  try {
    return AOrvString(text, GetTextEncoding());
  } catch (const AOrvException&) {
    return AOrvString(text, kCFStringEncodingISOLatin1);
  }
}

AOrvString AEnvironment::toString(long number) const {
  return AOrvString(std::to_string(number).c_str());
}

array_auto_ptr<char> AEnvironment::makeEnv(const AOrvString& name, const AOrvString& value) const {
  const char* key = NameOf(name);
  const char* text = CStringOrNull(value, GetTextEncoding());
  if (!key || !text) return array_auto_ptr<char>();
  const size_t size = std::strlen(key) + std::strlen(text) + 2;
  char* entry = new char[size];
  std::snprintf(entry, size, "%s=%s", key, text);
  return array_auto_ptr<char>(entry);
}

const char** AEnvironment::GetEnvironment(bool withOthers) const {
  Validate();
  AParamHolder holder(100UL);
  const char** slots = holder.get();
  size_t next = 0;
  auto store = [&](array_auto_ptr<char>&& entry) {
    if (entry.get()) slots[next++] = entry.release();
  };
  for (const Variable& variable : kVariables) {
    const AOrvString name(*variable.name);
    if (!variable.field) {
      store(makeEnv(name, variable.name == &kENV_CHARSET ? GetEncodingName() : toString(fIPPPort)));
      continue;
    }
    const AOrvString& value = this->*variable.field;
    // An optional variable that is empty is left out rather than passed
    // on with nothing behind the equals sign.
    if (!variable.required && value.IsEmpty()) continue;
    store(makeEnv(name, value));
  }
  if (withOthers) {
    for (const char* key : sgOtherEnvironmentKeys) {
      const AOrvString name(key);
      const AOrvString value = getEnv(name);
      if (!value.IsEmpty()) store(makeEnv(name, value));
    }
  }
  return holder.release();
}

ppd_file_t* AEnvironment::GetCompiledPPD() const {
  std::lock_guard<std::mutex> lock(*fPPDLock);
  if (fCompiledPPD) return fCompiledPPD.get();
  const char* queue = CStringOrNull(fQueueName, kCFStringEncodingUTF8);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char* copy = queue ? cupsGetPPD(queue) : nullptr;
  if (copy) {
    const std::string path(copy);
    fCompiledPPD.reset(ppdOpenFile(path.c_str()));
    ::unlink(path.c_str());
  }
  // Without an answer from the scheduler (a direct run, or a scheduler
  // whose port is not the one its socket reports) the queue's own PPD,
  // which CUPS names in PPD, is the same file.  It is never deleted.
  if (!fCompiledPPD) {
    if (const char* master = CStringOrNull(fMasterPPDPath, kCFStringEncodingUTF8))
      if (*master) fCompiledPPD.reset(ppdOpenFile(master));
  }
#pragma GCC diagnostic pop
  return fCompiledPPD.get();
}

void AEnvironment::setEnv(const AOrvString& name, const AOrvString& value) const {
  array_auto_ptr<char> entry = makeEnv(name, value);
  if (!entry.get()) return;
  // The process environment keeps the entry itself.
  if (::putenv(entry.get()) != 0) throw AOrvException(-108, "Not enough memory", 0, nullptr);
  entry.release();
}

void AEnvironment::unsetEnv(const AOrvString& name) const {
  if (const char* key = NameOf(name)) ::unsetenv(key);
}

void AEnvironment::Restore() const {
  Validate();
  for (const Variable& variable : kVariables) {
    const AOrvString name(*variable.name);
    if (!variable.field)
      setEnv(name, variable.name == &kENV_CHARSET ? GetEncodingName() : toString(fIPPPort));
    else
      setEnv(name, this->*variable.field);
  }
}
