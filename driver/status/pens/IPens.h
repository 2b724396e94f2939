#pragma once
// The pens model: the pens (print cartridges) a printer model can carry, the
// pens configurations it prints with, and the two registries the printer
// model builds from its model file (GetPenRegistry, GetPensConfigRegistry).
//
// A pen is named by the tag name of its ink colour ("kPenColorK") and holds
// a set of dye names.  A pens configuration has a code name, its dyes in
// print order, the installed-pens value that names it and one drop volume
// per dye as the device last reported it.  A pen set collects pens and the
// union of their dyes; the configuration registry finds the configuration
// whose dyes are exactly those of a pen set.
//
// Ownership: every object is reference counted (AddRef and Release return
// the new count, which is atomic; ASharedObjectPtr of
// platform/orvutils/ASharedObject.h holds one reference).  Create gives an object holding one
// reference, or null when it cannot be made.  A registry holds one reference on each object it
// keeps (the first one registered under each key wins; an object it keeps under no key is not
// referenced).  Lookups return the stored pointer without a reference: the registry keeps it alive.
// Getters of strings, sets and vectors return copies.
//
// Threads: registries and pens are filled once and then only read; a
// configuration's drop volumes may be set on one thread while another reads
// them.  Release must not race with another use of the same object.

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "driver/model/IPrinterInformation.h"
#include "driver/model/StatusEnums.h"
#include "platform/orvutils/AOrvString.h"

// No colour: a code name that is not a colour tag name.
inline constexpr int kNoInkColor = 255;

class IPen {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual ~IPen() {}
  virtual AOrvString GetCodeName() const = 0;
  virtual std::set<AOrvString> GetDyeCodeNames() const = 0;

  static IPen* Create(const AOrvString& codeName, const std::set<AOrvString>& dyes);
};

class IPenRegistry {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual ~IPenRegistry() {}
  // Keeps the pen under its colour and code name unless its code name is no
  // colour tag name or a pen of that colour is kept already.
  virtual void RegisterPen(const IPen* pen) = 0;
  virtual const IPen* GetPenForCodeName(const AOrvString& codeName) = 0;
  virtual const IPen* GetPenForInkColorTypeEnum(InkColorType color) const = 0;

  static IPenRegistry* Create();
};

class IPensConfig {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual ~IPensConfig() {}
  virtual AOrvString GetCodeName() const = 0;
  // -1 when no volume was recorded for the dye.
  virtual int GetDropVolumeForDye(const AOrvString& dye) const = 0;
  // Records the volume (replacing an earlier one) and returns it.
  virtual int SetDropVolumeForDye(const AOrvString& dye, int volume) = 0;
  virtual std::vector<AOrvString> GetOrderedDyes() const = 0;
  virtual InstalledPensType GetInstalledPens() const = 0;
  // Always 0.
  virtual int GetVMTPensInUseEnum() const = 0;

  static IPensConfig* Create(const AOrvString& codeName, const std::vector<AOrvString>& dyes,
                             InstalledPensType installedPens);
};

class IPenSet {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual ~IPenSet() {}
  virtual std::set<AOrvString> GetPenCodeNames() const = 0;
  virtual std::set<AOrvString> GetDyeCodeNames() const = 0;
  virtual void AddPen(const IPen* pen) = 0;

  static IPenSet* Create();
};

class IPensConfigRegistry {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  virtual ~IPensConfigRegistry() {}
  // Keeps the configuration under its dye set, installed-pens value and code
  // name, each only where the key is not taken yet.
  virtual void RegisterPensConfiguration(IPensConfig* config) = 0;
  // The configuration whose dyes are exactly the pen set's dyes, or null.
  virtual IPensConfig* GetPensConfigForPenSet(const IPenSet* penSet) const = 0;
  virtual IPensConfig* GetPensConfigForCodeName(const AOrvString& codeName) const = 0;
  virtual IPensConfig* GetPensConfigForInstalledPens(InstalledPensType installedPens) const = 0;

  static IPensConfigRegistry* Create();
};

// A registry that is built once and then read by several threads: Get gives
// null until Publish stored a fully built object; the holder keeps the one
// reference it was given and releases it when destroyed.
template <class T>
class APublishedPensObject {
 public:
  APublishedPensObject() = default;
  APublishedPensObject(const APublishedPensObject&) = delete;
  APublishedPensObject& operator=(const APublishedPensObject&) = delete;
  ~APublishedPensObject() {
    if (T* object = fObject.load()) object->Release();
  }
  T* Get() const { return fObject.load(std::memory_order_acquire); }
  void Publish(T* object) { fObject.store(object, std::memory_order_release); }

 private:
  std::atomic<T*> fObject{nullptr};
};
