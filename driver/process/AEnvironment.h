// The CUPS environment of one job: the variables CUPS starts a filter with,
// read once into typed fields, checked, and handed on to child filters.
//
// Required (Validate throws AOrvNotReadyException with the message given):
//   LANG "no Language set", PPD "no Master PPD URL set", CUPS_SERVERROOT
//   "no CUPS Root Dir URL set", TMPDIR "no CUPS Temp Dir URL set",
//   CUPS_DATADIR "no CUPS Data Dir URL set", CUPS_SERVER "no CUPS Server
//   Host Name set", CONTENT_TYPE "no Content Type set", PRINTER "no Queue
//   Name set", DEVICE_URI "no Device URI set" -- checked in that order.
// Optional: CHARSET (UTF-8 when unset or unknown), IPP_PORT (the CUPS
//   default port), CLASS, CLASSIFICATION, CUPS_FONTPATH (CUPS 2.4 no longer
//   sets it) and CFProcessPath (never set on Linux: the driver's own
//   executable path, from /proc/self/exe, stands in).
//
// The child environment lists the fifteen variables in the order above
// (CHARSET first, as its IANA name), leaving out the optional ones that are
// empty, and with the flag the further variables of the process
// environment that are set and not empty.
//
// The DEVICE_URI may carry a password: it goes to children, never to a log
// in the clear (see LogSafety.h).
//
// Threads: the fields are set on construction and changed only by the
// owner; GetCompiledPPD may be called from several threads (it opens the
// PPD once, under the environment's lock).
#pragma once

#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/array_auto_ptr.h"

#include <cups/ppd.h>

#include <memory>
#include <mutex>

namespace com_orv_cups_tessel1_util_1_0 {
// The environment holds the only reference to its opened PPD.
template <>
struct AcquireableTraits<ppd_file_t> {
  static void _Acquire(ppd_file_t*) {}
  static void _Release(ppd_file_t* ppd);
};
}  // namespace com_orv_cups_tessel1_util_1_0

// The names of the variables, in the order in which they are read and
// passed on.
extern const CFStringRef kENV_CHARSET;
extern const CFStringRef kENV_LANG;
extern const CFStringRef kENV_PPD;
extern const CFStringRef kENV_CUPS_SERVERROOT;
extern const CFStringRef kENV_TMPDIR;
extern const CFStringRef kENV_CUPS_DATADIR;
extern const CFStringRef kENV_CUPS_FONTDIR;
extern const CFStringRef kENV_CUPS_SERVER;
extern const CFStringRef kENV_IPP_PORT;
extern const CFStringRef kENV_CONTENT_TYPE;
extern const CFStringRef kENV_QUEUE_NAME;
extern const CFStringRef kENV_CLASS_NAME;
extern const CFStringRef kENV_DEVICE_URI;
extern const CFStringRef kENV_CLASSIFICATION;
extern const CFStringRef kENV_PROCESS_PATH;

class AEnvironment {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // Reads the process environment, then Validate.
  AEnvironment();
  // Copies every field but the opened PPD, which the copy opens itself.
  AEnvironment(const AEnvironment& other);
  AEnvironment& operator=(const AEnvironment& other);
  ~AEnvironment();
  void swap(AEnvironment& other) noexcept;

  // Throws AOrvNotReadyException for the first required variable that is
  // empty (see above).
  void Validate() const;

  // The job's charset.
  CFStringEncoding GetEncoding() const { return fEncoding; }
  // The encoding of the texts in the process environment and the job's
  // arguments: the job's charset, or UTF-8 when that is a wide one (UTF-16
  // or UTF-32), whose text cannot be a C string.
  CFStringEncoding GetTextEncoding() const;
  AOrvString GetEncodingName() const;
  // kCFStringEncodingInvalidId is ignored.
  void SetEncoding(unsigned long encoding);
  // An unknown IANA name leaves the encoding unchanged.
  void SetEncodingName(const AOrvString& name);

  const AOrvString& GetLanguage() const { return fLanguage; }
  void SetLanguage(const AOrvString& v) { fLanguage = v; }
  const AOrvString& GetMasterPPDPath() const { return fMasterPPDPath; }
  void SetMasterPPDPath(const AOrvString& v) { fMasterPPDPath = v; }
  const AOrvString& GetCUPSRootPath() const { return fCUPSRootPath; }
  void SetCUPSRootPath(const AOrvString& v) { fCUPSRootPath = v; }
  const AOrvString& GetCUPSTempDirPath() const { return fCUPSTempDirPath; }
  void SetCUPSTempDirPath(const AOrvString& v) { fCUPSTempDirPath = v; }
  const AOrvString& GetCUPSDataDirPath() const { return fCUPSDataDirPath; }
  void SetCUPSDataDirPath(const AOrvString& v) { fCUPSDataDirPath = v; }
  const AOrvString& GetCUPSFontDirPath() const { return fCUPSFontDirPath; }
  void SetCUPSFontDirPath(const AOrvString& v) { fCUPSFontDirPath = v; }
  const AOrvString& GetCUPSServerHost() const { return fCUPSServerHost; }
  void SetCUPSServerHost(const AOrvString& v) { fCUPSServerHost = v; }
  long GetIPPPortNumber() const { return fIPPPort; }
  void SetIPPPortNumber(long v) { fIPPPort = v; }
  const AOrvString& GetContentType() const { return fContentType; }
  void SetContentType(const AOrvString& v) { fContentType = v; }
  const AOrvString& GetQueueName() const { return fQueueName; }
  void SetQueueName(const AOrvString& v) { fQueueName = v; }
  const AOrvString& GetClassName() const { return fClassName; }
  void SetClassName(const AOrvString& v) { fClassName = v; }
  const AOrvString& GetDeviceURI() const { return fDeviceURI; }
  void SetDeviceURI(const AOrvString& v) { fDeviceURI = v; }
  const AOrvString& GetClassification() const { return fClassification; }
  void SetClassification(const AOrvString& v) { fClassification = v; }
  const AOrvString& GetExecutablePath() const { return fExecutablePath; }
  void SetExecutablePath(const AOrvString& v) { fExecutablePath = v; }

  // The value of a process variable in the text encoding; "" when unset.
  // The name is ASCII and looked up as it is.  One leading equals sign is
  // skipped.
  AOrvString getEnv(const AOrvString& name) const;
  // The decimal number at the start of `text`, or `fallback`.
  static long toNumber(const AOrvString& text, long fallback);
  AOrvString toString(const char* text) const;
  AOrvString toString(long number) const;
  // "name=value" in a new buffer (the name as it is, the value in the text
  // encoding); owns nothing when the value gives no C string in it.
  com_orv_cups_tessel1_util_1_0::array_auto_ptr<char> makeEnv(const AOrvString& name,
                                                              const AOrvString& value) const;

  // A new environment vector for a child, owned by the caller (free it
  // through an AParamHolder).  Validates first.
  const char** GetEnvironment(bool withOthers) const;

  // The queue's PPD, opened on the first successful call; the environment
  // keeps it.  Fetched from the scheduler (its temporary copy is deleted at
  // once); when the scheduler gives none, the file PPD names is opened (and
  // left in place).  Null when neither can be had.
  ppd_file_t* GetCompiledPPD() const;

  // Writing back into the driver's own process environment.
  void setEnv(const AOrvString& name, const AOrvString& value) const;
  void unsetEnv(const AOrvString& name) const;
  void Restore() const;

 private:
  // One variable of the table: its name, its string field (null for
  // CHARSET and IPP_PORT), whether it is required and the message of
  // Validate when it is missing.
  struct Variable {
    const CFStringRef* name;
    AOrvString AEnvironment::*field;
    bool required;
    const char* missing;
  };
  static const Variable kVariables[15];

  using PPDHolder = com_orv_cups_tessel1_util_1_0::AutoResource<
      ppd_file_t, com_orv_cups_tessel1_util_1_0::AcquireableTraits<ppd_file_t> >;

  CFStringEncoding fEncoding;
  mutable PPDHolder fCompiledPPD;
  AOrvString fLanguage;
  AOrvString fMasterPPDPath;
  AOrvString fCUPSRootPath;
  AOrvString fCUPSTempDirPath;
  AOrvString fCUPSDataDirPath;
  AOrvString fCUPSFontDirPath;
  AOrvString fCUPSServerHost;
  long fIPPPort;
  AOrvString fContentType;
  AOrvString fQueueName;
  AOrvString fClassName;
  AOrvString fDeviceURI;
  AOrvString fClassification;
  AOrvString fExecutablePath;
  mutable std::unique_ptr<std::mutex> fPPDLock;
};
