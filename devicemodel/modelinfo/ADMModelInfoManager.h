#pragma once
// The model-information manager: where tables lie, which enciphered file
// serves a file name, and one handler per file so that each file is read
// at most once while its table stays where it is.
//
// A table T at location L keeps its files in L/T, each component of a
// file's name lower-cased and stored as the hexadecimal form of its cipher
// 2 encryption, the contents enciphered with cipher 0.  The table "ZMF" lies
// in Core.framework/Contents/Resources; another table at its registered
// location, else $ORV_ROOT/Library/Application Support/orv/zmf/ModelDatabase.
//
// Registering a new location for a table drops that table's handlers, so
// the next read comes from the new folder, and posts the location-change
// notification on the default centre after the manager's lock is released:
// a model object's lock is always taken before the manager's.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devicemodel/base/ADMSecureData.h"
#include "devicemodel/modelinfo/ADMModelInfo.h"
#include "devicemodel/modelinfo/ADMModelInfoHandler.h"

class ADMInfoFileManager : public NSObject {
 public:
  // `pathToFiles`: the location of the "ZMF" table, whose family folder
  // gives the family list.
  explicit ADMInfoFileManager(std::optional<std::string> pathToFiles = std::nullopt);
  std::string ClassName() const override { return "ADMInfoFileManager"; }

  // The enciphered relative path of a plain file name; nothing (and an
  // "errors" line) when no component can be enciphered.
  std::optional<std::string> RealFileNameForFile(const std::string& file);
  // The family names, read once: longest first, then by name.
  std::vector<std::string> FamilyList();
  // The first family of the list that the model's name holds (without
  // regard to case); nothing (and a "debug" line) when none does.
  std::optional<std::string> FamilyNameForModel(const std::optional<std::string>& model);

 private:
  std::mutex fLock;
  std::shared_ptr<ADMSecureData> fSecureData;
  std::string fPathToFamily;
  std::map<std::string, std::string> fFileNameCache;
  std::optional<std::vector<std::string>> fFamilyList;
};

class ADMPrivateModelInfoManager;

class ADMModelInfoManager : public NSObject {
 public:
  static std::shared_ptr<ADMPrivateModelInfoManager> SharedManager();

  std::string ClassName() const override { return "ADMModelInfoManager"; }

  // Abstract here: nothing and false.
  virtual std::shared_ptr<ADMModelInfo> ModelInfoWithModelName(const std::string& model);
  virtual bool RegisterTable(const std::optional<std::string>& table,
                             const std::optional<std::string>& path);

 protected:
  ADMModelInfoManager() = default;
};

class ADMPrivateModelInfoManager : public ADMModelInfoManager {
 public:
  static std::shared_ptr<ADMPrivateModelInfoManager> SharedManager();
  // Tests: a new shared manager next time.
  static void ResetForTesting();

  std::string ClassName() const override { return "ADMPrivateModelInfoManager"; }

  // A new model object (ADMModelInfoImp).
  std::shared_ptr<ADMModelInfo> ModelInfoWithModelName(const std::string& model) override;
  // Refuses a missing argument, "ZMF" and a location that is no folder.
  // The same location again changes nothing and posts nothing.
  bool RegisterTable(const std::optional<std::string>& table,
                     const std::optional<std::string>& path) override;

  // The handler of a file of a table; null when it cannot be had.  A file
  // that cannot be read (missing, no plain file, above 16 MiB) gives
  // nothing; one stored in plain text is refused; one that deciphers to
  // neither format is not remembered.
  std::shared_ptr<ADMModelInfoHandler> ModelInfoHandlerForFile(
      const std::optional<std::string>& file, const std::optional<std::string>& table);
  std::optional<std::string> FamilyNameForModel(const std::optional<std::string>& model);
  // The folder that holds the table's folder.
  std::string ModelInfoPathForTable(const std::string& table);
  static bool IsValidTableLocation(const std::string& path);
  void PostTableLocationChangeNotification(const std::string& table);

  ADMInfoFileManager& InfoFileManager() { return *fInfoFileManager; }
  const std::shared_ptr<ADMSecureData>& SecureData() const { return fSecureData; }

  ADMPrivateModelInfoManager();

 private:
  // The table's location; the caller holds the lock (or is the
  // constructor).
  std::string LocationOf(const std::string& table) const;

  std::mutex fLock;
  std::shared_ptr<ADMSecureData> fSecureData;
  std::map<std::string, std::map<std::string, std::shared_ptr<ADMModelInfoHandler>>>
      fInfoHandlerCache;
  std::shared_ptr<ADMInfoFileManager> fInfoFileManager;
  std::map<std::string, std::string> fRegisteredLocations;
};
