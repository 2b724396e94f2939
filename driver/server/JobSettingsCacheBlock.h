#pragma once
// A model's job settings carried inside its PPD as comment lines:
//
//   *%ORVCACHE START
//   *%PLIST <one line of an XML property list>     (one per XML line)
//   *%ORVCACHE END
//
// The property list is a dictionary with one entry, "Job Settings": the
// bytes the job-settings storage stores for the settings.  The block is
// found only after a newline, so a block on a file's first line is not
// found.  Any departure from the form throws AOrvException (-1) "Invalid
// format of Job Template in PPD file"; the reader never skips a bad line.

#include <cstddef>
#include <memory>
#include <ostream>

#include "platform/cf/CFData.h"
#include "platform/cf/CFURL.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/settings/AJobSettings.h"

// The bytes the job-settings storage stores for `settings` (null when it
// gives none).
com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFDataRef> StoreJobSettings(
    const com_orv_cups_tessel1_util_1_0::AJobSettings& settings);
// Writes the block of stored bytes (an empty entry-less dictionary for null).
void WriteJobSettingsBlock(std::ostream& out, CFDataRef stored);

// Writes the block.
void SerializeJobSettingsToPPD(std::ostream& out,
                               const com_orv_cups_tessel1_util_1_0::AJobSettings& settings);
// Writes the bare stored settings (nothing when the storage gives no data).
void SerializeJobSettingsToPLIST(std::ostream& out,
                                 const com_orv_cups_tessel1_util_1_0::AJobSettings& settings);

// New immutable settings read from the block of the PPD file at `url` (the
// caller owns them).  An unreadable file throws AOrvException with the
// read's error code and "Unable to obtain data from PPD file."; a block
// whose property list does not parse: "Unable to create property list";
// one without the entry: "Unable to get pfTemplate data"; stored data that
// are no settings throw as the storage's Load.
com_orv_cups_tessel1_util_1_0::AJobSettings* DeserializeJobSettigsFromPPD(CFURLRef url);
// The same over bytes held in memory.
std::unique_ptr<com_orv_cups_tessel1_util_1_0::AJobSettings> DeserializeJobSettingsBlock(
    const char* data, std::size_t size);
