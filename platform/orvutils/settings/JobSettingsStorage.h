#pragma once
// Storing whole job settings (the model's settings with their current
// values) and reading them back.
//
// Data containers hold one block of bytes: in memory (ADataContainer), in a
// file (AURLDataContainer), or compressed with gzip inside another container
// (AArchiveDataContainer). AJobSettingsDictionaryStorage writes the settings
// into a container as an XML property list and reads them back into equal
// settings; docs/job-settings.md gives the layout.
//
// Every Create returns a new object with a count of 1 (null for a null
// source); objects retain what they are made over.

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFURL.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/settings/AJobSettings.h"

#include <sys/types.h>

namespace com_orv_cups_tessel1_util_1_0 {

class IDataContainer : public CreatableProtocol {
 public:
  // The bytes, retained for the caller; null when the container holds none
  // (an empty memory container, a file that does not exist). A file that
  // cannot be read throws AOrvException with the CF error code and
  // "Unable to read job-settings data"; damaged compressed data throws
  // AOrvBadParameterException "Damaged compressed job-settings data", data
  // expanding beyond 16 MiB "Compressed job-settings data too large".
  virtual CFDataRef CopyData() const = 0;
  // Replaces the bytes. A file that cannot be written throws AOrvException
  // with the errno value and "Unable to write job-settings data".
  virtual void SetData(CFDataRef data) = 0;
};

class ADataContainer {
 public:
  // Starts with a copy of `data` (none when null).
  static IDataContainer* Create(CFDataRef data = nullptr);
};

class AURLDataContainer {
 public:
  // The file at the file URL `url`; written files get `mode` (less the
  // umask). A URL that is no file URL gives null.
  static IDataContainer* Create(CFURLRef url, mode_t mode = 0644);
};

class AArchiveDataContainer {
 public:
  // Keeps the data gzip-compressed in `inner`.
  static IDataContainer* Create(IDataContainer* inner);
};

class IJobSettingsStorage : public CreatableProtocol {
 public:
  virtual void Store(const AJobSettings& settings) = 0;
  // Replaces every setting of `settings` with the stored ones. No data
  // throws AOrvNotFoundException "No job settings stored"; data that are
  // no stored settings throw AOrvBadParameterException "Bad job-settings
  // data: <what>". The immutable flag is stored and read back too.
  virtual void Load(AJobSettings& settings) const = 0;
};

class AJobSettingsDictionaryStorage {
 public:
  static IJobSettingsStorage* Create(IDataContainer* container);
};

class JobSettingsCacheUtility {
 public:
  // The pre-built settings at `cachePath` (relative to the bundle's
  // resources, or absolute), marked immutable, owned by the caller; null
  // when there is no such file, or when the path climbs out of the
  // resources ("..") — logged. Compressed and plain files are both read.
  // Damaged data throw as IJobSettingsStorage::Load.
  static AJobSettings* CreateJobSettings(const AOrvString& cachePath, CFBundleRef bundle);
  static AJobSettings* CreateJobSettings(const AOrvString& cachePath, const ABundle& bundle) {
    return CreateJobSettings(cachePath, bundle.GetCFBundle());
  }
  // The cache path of a model: kJobSettingsCachePath filled with the
  // model name, whose "/" characters become "_".
  static AOrvString GetCachePathForModel(const AOrvString& model);
};

}  // namespace com_orv_cups_tessel1_util_1_0
