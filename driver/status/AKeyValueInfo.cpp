/*
 * Answers status keys from the current device session first and from the last known values second.
 * A key is fetched from the processor when it is first asked for and then served from the session
 * dictionary. Ending a session merges that dictionary into the last known values and empties it.
 */
#include "driver/status/AKeyValueInfo.h"

#include <memory>
#include <utility>

#include "driver/model/IPrinterInformation.h"
#include "driver/status/StatusValueText.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Runs once per entry of the source dictionary, with the target as context; keys must be
// CFStrings. Nulls are skipped, so a session holding kCFNull for a key leaves an older value, say
// 5, in place.
void CopyCallBack(const void* key, const void* value, void* context) {
  auto* target = static_cast<ADictionary*>(context);
  if (value == nullptr || CFEqual(value, kCFNull)) {
    return;
  }
  target->SetDataAsCFType(AOrvString(static_cast<CFStringRef>(key)), value);
}

}  // namespace

bool ADictionaryKeyValueInfo::ContainsKey(const AOrvString& key) const {
  return fDictionary.ContainsKey(key);
}

CFTypeRef ADictionaryKeyValueInfo::GetValueForKey(const AOrvString& key) const {
  CFTypeRef value = nullptr;
  fDictionary.GetDataAsCFType(key, value);
  return value;
}

// Merges: keys that `data` does not have keep their value.
void ADictionaryKeyValueInfo::StoreData(const ADictionary& data) {
  CFDictionaryRef source = data.GetCFDictionary();
  if (source != nullptr) {
    CFDictionaryApplyFunction(source, CopyCallBack, &fDictionary);
  }
}

// The old content goes away with the temporary.
void ADictionaryKeyValueInfo::Reset() { ADictionary().Swap(fDictionary); }

AZMFKeyValueInfo::AZMFKeyValueInfo(const AOrvString& printerURI, const IPrinterInformation& model,
                                   const ADictionary& engineInput,
                                   std::shared_ptr<IZMFStatusAccessor> accessor)
    : fAccessor(std::move(accessor)) {
  try {
    std::unique_ptr<ADictionary> configuration = model.GetZMFStatusConfiguration();
    CFDictionaryRef input = engineInput.GetCount() > 0 ? engineInput.GetCFDictionary() : nullptr;
    // The throw ends in the handler below, so a missing accessor leaves the same state as a failed
    // creation.
    if (fAccessor == nullptr) {
      throw AOrvNotReadyException("AZMFKeyValueInfo - no device-model accessor");
    }
    fProcessor = fAccessor->DMCreateStatusTemplateProcessor(
        printerURI, configuration ? configuration->GetCFDictionary() : nullptr, input);
  } catch (const AOrvException&) {
    fProcessor = nullptr;
  }
}

AZMFKeyValueInfo::~AZMFKeyValueInfo() {
  if (fProcessor != nullptr) {
    // An exception leaving a destructor would end the program, so a failed release is dropped.
    try {
      fAccessor->DMEngineRelease(fProcessor);
    } catch (const AOrvException&) {
    }
    fProcessor = nullptr;
  }
}

CFTypeRef AZMFKeyValueInfo::ZMFValueForKey(const AOrvString& key) const {
  if (!ZMFInfoSupported()) {
    return nullptr;
  }
  CFTypeRef value = nullptr;
  // A cached kCFNull also counts as found, so a key without a value is not asked for again in this
  // session.
  if (!fSession.GetDataAsCFType(key, value)) {
    CF_auto_ptr<CFTypeRef> fetched(fAccessor->DMCreateStatusTemplateValueForKey(fProcessor, key));
    // A channel that carries text gives strings: each key takes its type.
    if (fetched.get() != nullptr && CFGetTypeID(fetched.get()) == CFStringGetTypeID()) {
      // The typed value is made before reset lets go of the string it is read from.
      fetched.reset(CreateStatusValueFromText(key, static_cast<CFStringRef>(fetched.get())));
    }
    fSession.SetDataAsCFType(key, fetched.get() != nullptr ? fetched.get() : kCFNull);
    // `fetched` gives up its reference at the end of this block, so the result is read back from
    // the session.
    fSession.GetDataAsCFType(key, value);
  }
  return value == nullptr || CFEqual(value, kCFNull) ? nullptr : value;
}

// May go to the device: the first question about a key fetches its value.
bool AZMFKeyValueInfo::ContainsKey(const AOrvString& key) const {
  return ZMFValueForKey(key) != nullptr || fLastKnown.ContainsKey(key);
}

CFTypeRef AZMFKeyValueInfo::GetValueForKey(const AOrvString& key) const {
  CFTypeRef value = ZMFValueForKey(key);
  return value != nullptr ? value : fLastKnown.GetValueForKey(key);
}

void AZMFKeyValueInfo::StoreData(const ADictionary& data) { fLastKnown.StoreData(data); }

void AZMFKeyValueInfo::Reset() {
  if (!ZMFInfoSupported()) {
    return;
  }
  // The order matters: if starting the session throws, both dictionaries are unchanged, and the
  // values must be stored before the swap discards them. The last known values are not cleared.
  fAccessor->DMStatusTemplateStartNewSession(fProcessor, true);
  fLastKnown.StoreData(fSession);
  ADictionary().Swap(fSession);
}
