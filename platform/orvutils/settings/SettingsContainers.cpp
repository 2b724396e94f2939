/*
 * Lets settings be looked up by code name in a CF dictionary, in a PPD, or in a chain of such
 * containers. CopyValueForKey returns a reference the caller must release, or null when the
 * container has no usable value, and the compound container takes that null as the sign to ask its
 * next reader. Storing is refused by default in the common base; the dictionary container over a
 * mutable dictionary stores values, and the compound passes them to its writers. The Create
 * functions at the end choose the class.
 */
#include "platform/orvutils/settings/SettingsContainers.h"

#include "platform/orvutils/ACounted.h"
#include "platform/orvutils/settings/SettingsCF.h"

#include <cstring>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

class AContainerBase : public ACounted<ISettingsContainer> {
 public:
  // The default for containers that cannot store. The overrides below also call it to refuse a
  // write.
  void SetValueForKey(const AOrvString&, CFTypeRef) override {
    throw AOrvInternalException("Settings container is read-only");
  }
};

// The debug dumps write a job's data into files: any user may submit a job
// with options, so only the queue's PPD (its administrator) turns them on.
bool IsQueueOnly(const AOrvString& codeName) {
  // Compares against the names from SettingCodeName, so the list follows if a code name changes.
  for (JobSetting setting : {kJobSettingPrintToDisk, kJobSettingDumpRawImage})
    if (codeName == SettingCodeName(setting)) return true;
  return false;
}

// Serves both kinds of dictionary; which constructor ran decides whether writes are allowed and
// whether reads are filtered.
class ADictionaryContainer : public AContainerBase {
 public:
  // A container that stores into `dict`.
  explicit ADictionaryContainer(CFMutableDictionaryRef dict)
      : fDict(CF_auto_ptr<CFDictionaryRef>::Retained(dict)), fMutable(dict), fWritable(true) {}
  // A container that only reads `dict` (a job's options).
  explicit ADictionaryContainer(CFDictionaryRef dict)
      : fDict(CF_auto_ptr<CFDictionaryRef>::Retained(dict)), fWritable(false) {}

  CFTypeRef CopyValueForKey(const AOrvString& codeName) const override {
    CFTypeRef value = CFDictionaryGetValue(fDict.get(), codeName.GetCFString());
    if (!value) return nullptr;
    // The null result makes the option look absent, so a compound container goes on to its later
    // readers, where the queue's own value can still be found.
    if (!fWritable && IsQueueOnly(codeName)) {
      SettingsLog("Job option %s ignored: only the queue sets it", codeName.GetCString());
      return nullptr;
    }
    // From a read-only dictionary only strings, booleans and numbers are passed on; an array or
    // dictionary counts as absent.
    if (!fWritable) {
      const CFTypeID type = CFGetTypeID(value);
      if (type != CFStringGetTypeID() && type != CFBooleanGetTypeID() &&
          type != CFNumberGetTypeID())
        return nullptr;
    }
    // The lookup only lends the value, so it is retained to give the caller a reference to
    // release.
    return CFRetain(value);
  }

  void SetValueForKey(const AOrvString& codeName, CFTypeRef value) override {
    // The base version throws, so no return is needed; going on would use fMutable, which is null
    // in a read-only container.
    if (!fWritable) AContainerBase::SetValueForKey(codeName, value);
    if (!value) throw AOrvBadParameterException("Null value passed to the settings container");
    CFDictionarySetValue(fMutable, codeName.GetCFString(), value);
  }

 private:
  CF_auto_ptr<CFDictionaryRef> fDict;
  // Not retained separately: it is the same object that fDict keeps alive, so a stored value is
  // seen by the next read.
  CFMutableDictionaryRef fMutable = nullptr;  // fDict, when the container stores
  bool fWritable;
};

// The PPD's option of `keyword` in its groups and subgroups (the structure
// is walked directly, as libcups's finders are deprecated).
ppd_option_t* FindOption(ppd_group_t* groups, int count, const char* keyword) {
  // Depth first: a group's own options come before those of its subgroups, and the first match
  // ends the search. The name must match exactly, including case.
  for (int g = 0; groups && g < count; ++g) {
    ppd_group_t& group = groups[g];
    for (int o = 0; group.options && o < group.num_options; ++o)
      if (std::strcmp(group.options[o].keyword, keyword) == 0) return &group.options[o];
    if (ppd_option_t* option = FindOption(group.subgroups, group.num_subgroups, keyword))
      return option;
  }
  return nullptr;
}

class APPDFileContainer : public AContainerBase {
 public:
  explicit APPDFileContainer(ppd_file_t* ppd) : fPPD(ppd) {}

  // The marked choice wins over the default: with default "A4" and "Legal" marked the result is
  // "Legal", and with nothing marked it is "A4".
  CFTypeRef CopyValueForKey(const AOrvString& codeName) const override {
    const char* keyword = codeName.GetCString();
    ppd_option_t* option = FindOption(fPPD->groups, fPPD->num_groups, keyword);
    if (!option) return nullptr;
    const char* choice = option->defchoice;
    for (int c = 0; option->choices && c < option->num_choices; ++c)
      if (option->choices[c].marked) {
        choice = option->choices[c].choice;
        break;
      }
    // An empty choice counts as no value, so a compound container can ask its next reader.
    if (!choice || !*choice) return nullptr;
    return CFStringCreateWithCString(kCFAllocatorDefault, choice, kCFStringEncodingUTF8);
  }

 private:
  // Borrowed: the container never closes the PPD, which must therefore outlive it.
  ppd_file_t* fPPD;
};

class ACompoundContainer : public AContainerBase {
 public:
  ACompoundContainer(const std::vector<ISettingsContainer*>& readers,
                     const std::vector<ISettingsContainer*>& writers, bool writeToFirstReader) {
    // Null entries are skipped, so the results of the Create functions below can be passed in
    // without a test.
    for (ISettingsContainer* c : readers)
      if (c) fReaders.emplace_back(c, true);
    for (ISettingsContainer* c : writers)
      if (c) fWriters.emplace_back(c, true);
    // The first non-null reader goes to the front of the writers. With readers A, B and writer C,
    // reads ask A then B, and writes go to A then C.
    if (writeToFirstReader && !fReaders.empty())
      fWriters.insert(fWriters.begin(), fReaders.front());
  }

  CFTypeRef CopyValueForKey(const AOrvString& codeName) const override {
    // Reader order is priority: the first one with a value hides the rest. Its reference is handed
    // straight to the caller.
    for (const auto& reader : fReaders)
      if (CFTypeRef value = reader->CopyValueForKey(codeName)) return value;
    return nullptr;
  }

  void SetValueForKey(const AOrvString& codeName, CFTypeRef value) override {
    // Without writers the base version throws, so the write does not vanish silently. Otherwise
    // every writer gets the value in turn, and an exception from one ends the loop.
    if (fWriters.empty()) AContainerBase::SetValueForKey(codeName, value);
    for (const auto& writer : fWriters) writer->SetValueForKey(codeName, value);
  }

 private:
  std::vector<AutoResource<ISettingsContainer>> fReaders;
  std::vector<AutoResource<ISettingsContainer>> fWriters;
};

}  // namespace

// The mutable parameter type selects the storing constructor. Null, or an object that is no
// dictionary, gives null instead of an exception.
ISettingsContainer* ADictionarySettingsContainer::Create(CFMutableDictionaryRef dict) {
  if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return nullptr;
  return new ADictionaryContainer(dict);
}

// The parameter type selects the read-only constructor here, and with it the filtering of
// queue-only names and value types.
ISettingsContainer* APPDDictionarySettingsContainer::Create(CFDictionaryRef dict) {
  if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return nullptr;
  return new ADictionaryContainer(dict);
}

ISettingsContainer* APPDFileSettingsContainer::Create(ppd_file_t* ppd) {
  if (!ppd) return nullptr;
  return new APPDFileContainer(ppd);
}

ISettingsContainer* ACompoundSettingsContainer::Create(
    const std::vector<ISettingsContainer*>& readers,
    const std::vector<ISettingsContainer*>& writers, bool writeToFirstReader) {
  return new ACompoundContainer(readers, writers, writeToFirstReader);
}

}  // namespace com_orv_cups_tessel1_util_1_0
