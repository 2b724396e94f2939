#pragma once
// Settings containers: where the values of a job's settings come from
// (ISettingsContainer, AJobSettings.h).
//
// Every Create returns a new container with a count of 1, or null when it
// cannot be made (a null source). Containers retain the CF objects and the
// containers they are made over.

#include "platform/orvutils/settings/AJobSettings.h"

#include <cups/ppd.h>

#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

// Values by code name in a mutable dictionary, in their stored form: what
// SetValueForKey stores, CopyValueForKey gives back.
class ADictionarySettingsContainer {
 public:
  static ISettingsContainer* Create(CFMutableDictionaryRef dict);
};

// A job's options as a dictionary (option name → text): read-only. Only
// texts, booleans and numbers count as values; entries of any other kind
// (nested dictionaries and arrays of the job dictionary) are not values.
// The debug dumps (OrvPrintToDisk, OrvDumpRawImage) are never taken from a
// job's options (logged): any submitter could otherwise have a job's data
// written to files; the queue's PPD sets them.
class APPDDictionarySettingsContainer {
 public:
  static ISettingsContainer* Create(CFDictionaryRef dict);
};

// The choices of an open PPD: read-only. The value of a code name is the
// marked choice of the PPD option of that keyword, else its default
// choice. The container does not own the PPD: it must stay open while the
// container is used.
class APPDFileSettingsContainer {
 public:
  static ISettingsContainer* Create(ppd_file_t* ppd);
};

// Several containers read as one: a value comes from the first of `readers`
// that holds one. Values are stored into every container of `writers`, and
// also into the first reader when `writeToFirstReader` is set; without any
// the compound is read-only. Null entries are skipped.
class ACompoundSettingsContainer {
 public:
  static ISettingsContainer* Create(const std::vector<ISettingsContainer*>& readers,
                                    const std::vector<ISettingsContainer*>& writers,
                                    bool writeToFirstReader);
};

}  // namespace com_orv_cups_tessel1_util_1_0
