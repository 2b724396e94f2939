#pragma once
// A scanner's born-on date, the day of its first use, kept in the device's
// memory (value 8 of the memory interface). Opening a device that keeps one
// makes sure it holds a valid date: the one recorded in the registry for
// the model, else today's. Dates are valid with month 1 to 12, day 1 to 31
// and year 2000 to 2100.
//
//   device value 8   month | day << 8 | year << 16
//   registry value   year | day << 16 | month << 24
//                    ("SOFTWARE\Orvane\BOD", named by the model string)
//   GetBornOnDate    day | month << 8 | year << 16
//
// The five-digit code of a date is the years since 1990 (at least two
// digits) and the day of the year (three digits): 10 March 2008 is "18070".

#include "platform/win32compat/Win32Types.h"
#include "scanner/abi/ScannerDriverABI.h"

#include <cstdint>
#include <string>

class COrvSWBornOnDate {
 public:
  // `memory` may be null: every device read and write then fails.
  COrvSWBornOnDate(const char* valueName, const INVRAMWrapper* memory, std::uint32_t session);
  COrvSWBornOnDate(const COrvSWBornOnDate&) = delete;
  COrvSWBornOnDate& operator=(const COrvSWBornOnDate&) = delete;
  virtual ~COrvSWBornOnDate();

  // Leaves a valid date in the device: true when it held one or one was
  // written.
  virtual bool SetBornOnDate();
  // The device's date as its code; false without a valid one.
  virtual bool GetBornOnDate(std::string& code);
  // The device's date as a number (0 and false without a valid one).
  virtual bool GetBornOnDate(std::uint32_t& date);
  // Records nothing: true.
  virtual bool SetSWBornOnDate();
  // The registry's date as its code; false without a valid one.
  virtual bool GetSWBornOnDate(std::string& code);

  bool WriteBornOnDateToScanner(const SYSTEMTIME& date);
  bool GetBornOnDateFromScanner(SYSTEMTIME* date);
  static bool GetDateFromRegistry(SYSTEMTIME* date, const char* key, const char* valueName);
  static std::string ConvertBODdata(unsigned month, unsigned day, unsigned yearsSince1990);
  static bool IsValid(const SYSTEMTIME& date);

 private:
  std::string fValueName;
  const INVRAMWrapper* fMemory;
  std::uint32_t fSession;
};
