/*
 * Declares the concrete classes behind the pens interfaces. They leave the reference counting
 * open, so objects are made through the shared-object wrapper and not directly from these classes.
 * Pens and configurations carry the data, registries index them by several keys and hold the
 * references, and a pen set carries the dye names used to look up a configuration. Drop volumes
 * are the one part guarded by a lock.
 */
#pragma once
// The objects of the pens model (IPens.h); each is made as an
// ASharedObject (platform/orvutils/ASharedObject.h), which gives it its
// reference count.

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "driver/status/pens/IPens.h"
#include "platform/orvutils/ASharedObject.h"

// Has no setters, so its names stay as constructed and can be read without a lock.
class APen : public IPen {
 public:
  APen(const AOrvString& codeName, const std::set<AOrvString>& dyes)
      : fCodeName(codeName), fDyes(dyes) {}
  AOrvString GetCodeName() const override { return fCodeName; }
  std::set<AOrvString> GetDyeCodeNames() const override { return fDyes; }

 private:
  AOrvString fCodeName;
  std::set<AOrvString> fDyes;
};

// Both pen maps hold the same pens, one per colour. Copying takes new references, and assignment
// is deleted because the default one would overwrite pointers without adjusting the counts.
class APenRegistry : public IPenRegistry {
 public:
  APenRegistry() = default;
  APenRegistry(const APenRegistry& other);
  APenRegistry& operator=(const APenRegistry&) = delete;
  ~APenRegistry() override;
  void RegisterPen(const IPen* pen) override;
  const IPen* GetPenForCodeName(const AOrvString& codeName) override;
  const IPen* GetPenForInkColorTypeEnum(InkColorType color) const override;

  // The colour whose tag name is `codeName`, or kNoInkColor.
  int GetEnumValueForCodename(const AOrvString& codeName);
  // Gives 0 until the first code name lookup or registration fills the table.
  std::size_t GetColorTableSize() const { return fColorTable.size(); }

 private:
  // Borrows its pointers; a pen must be added to or removed from both maps together.
  std::map<AOrvString, const IPen*> fPensByCodeName;
  std::map<int, const IPen*> fPensByColor;  // holds the references
  // Filled on first use from the list of tag names, then left unchanged.
  std::map<AOrvString, int> fColorTable;
};

// Code name, dyes and installed-pens value are fixed at construction; the volumes alone change
// later. A volume may be recorded for a dye that is not among the ordered ones, as no check is
// made.
class APensConfig : public IPensConfig {
 public:
  APensConfig(const AOrvString& codeName, const std::vector<AOrvString>& dyes,
              InstalledPensType installedPens)
      : fCodeName(codeName), fOrderedDyes(dyes), fInstalledPens(installedPens) {}
  APensConfig(const APensConfig& other);
  AOrvString GetCodeName() const override { return fCodeName; }
  int GetDropVolumeForDye(const AOrvString& dye) const override;
  int SetDropVolumeForDye(const AOrvString& dye, int volume) override;
  std::vector<AOrvString> GetOrderedDyes() const override { return fOrderedDyes; }
  InstalledPensType GetInstalledPens() const override { return fInstalledPens; }
  int GetVMTPensInUseEnum() const override { return 0; }

 private:
  AOrvString fCodeName;
  std::vector<AOrvString> fOrderedDyes;
  // Mutable so that the const getter and the copy constructor can lock it.
  mutable std::mutex fVolumesLock;  // volumes are set on the polling thread
  std::map<AOrvString, int> fDropVolumes;
  InstalledPensType fInstalledPens;
};

// The three maps borrow their pointers and may disagree: a configuration that lost one key to an
// earlier one can still be found by another. Code that removes an entry must release the reference
// only once no map holds the pointer.
class APensConfigRegistry : public IPensConfigRegistry {
 public:
  APensConfigRegistry() = default;
  APensConfigRegistry(const APensConfigRegistry& other);
  APensConfigRegistry& operator=(const APensConfigRegistry&) = delete;
  ~APensConfigRegistry() override;
  void RegisterPensConfiguration(IPensConfig* config) override;
  IPensConfig* GetPensConfigForPenSet(const IPenSet* penSet) const override;
  IPensConfig* GetPensConfigForCodeName(const AOrvString& codeName) const override;
  IPensConfig* GetPensConfigForInstalledPens(InstalledPensType installedPens) const override;

 private:
  std::map<std::set<AOrvString>, IPensConfig*> fByDyeSet;
  std::map<InstalledPensType, IPensConfig*> fByInstalledPens;
  std::map<AOrvString, IPensConfig*> fByCodeName;
  std::vector<IPensConfig*> fKept;  // each holds one reference
};

// Stores names, not pen pointers, so it takes no references. Adding a pen twice changes nothing.
class APenSet : public IPenSet {
 public:
  std::set<AOrvString> GetPenCodeNames() const override { return fPens; }
  std::set<AOrvString> GetDyeCodeNames() const override { return fDyes; }
  void AddPen(const IPen* pen) override;

 private:
  std::set<AOrvString> fPens;
  std::set<AOrvString> fDyes;
};
