#pragma once
// APDEManager: joins a model's job settings to its printer information.
// It makes a model's job settings, reads a job's current settings from a
// container and checks the chosen paper type and size against the model,
// and works out the range of custom paper sizes over the model's paper
// sources.  It has no state; every call works on what its caller passes.
//
// A bad paper choice is never an exception: it is recorded on the status
// interpreter as a driver-internal error (kCustomMediaSizeNotSupportedError,
// kBadCustomMediaSizeError, kBadPaperTypeError); when several checks fail,
// the last error recorded stands.  Sizes are compared in points, limits
// inclusive.

#include "driver/model/IPrinterInformation.h"
#include "driver/status/IStatusInterpreter.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"

class APDEManager {
 public:
  APDEManager() = default;
  virtual ~APDEManager() {}

  // New immutable job settings of the model (the caller owns them);
  // errors of the parser pass.
  com_orv_cups_tessel1_util_1_0::AJobSettings* CreateJobSettings(
      IPrinterInformation* info, const com_orv_cups_tessel1_util_1_0::IAttributeMgr& mgr) const;

  // Marks the settings as read for a job, reads the container, checks the
  // paper type and size, and with `makeValid` makes the settings valid.
  // A null printer information or interpreter throws
  // AOrvBadParameterException "Bad parameter in APDEManager::ReadJobTicket".
  void ReadCurrentValuesFromContainer(
      com_orv_cups_tessel1_util_1_0::AJobSettings& settings,
      const com_orv_cups_tessel1_util_1_0::ISettingsContainer& container, IPrinterInformation* info,
      IStatusInterpreter* interpreter, bool makeValid);

  // Records kBadPaperTypeError when the paper type setting is disabled.
  void CheckIsValidPaperType(IPrinterInformation* info, IStatusInterpreter* interpreter,
                             com_orv_cups_tessel1_util_1_0::AJobSettings* settings);
  // A refused custom size (the settings' flag) records
  // kBadCustomMediaSizeError and puts the paper size back to its default;
  // otherwise a custom size is validated.
  void CheckIsValidPaperSize(IPrinterInformation* info, IStatusInterpreter* interpreter,
                             com_orv_cups_tessel1_util_1_0::AJobSettings* settings);
  // Checks a custom size against the limits of the job's paper source; a
  // size without length or width is refused.
  void ValidateCustomPaperSize(const com_orv_cups_tessel1_util_1_0::ASettingValueResource& size,
                               IPrinterInformation* info, IStatusInterpreter* interpreter,
                               com_orv_cups_tessel1_util_1_0::AJobSettings* settings);

  // The widest range of custom sizes over the sources that take them and,
  // per side, the least margin any of them needs (points).  No such source
  // throws AOrvNotReadyException "Not support custom paper size for
  // PaperSources in APDEManager::CreateJobTemplate." (rectangles untouched).
  void GetCustomPaperSizeParameters(const IPrinterInformation* info, PMRect& limits,
                                    PMRect& margins);
};
