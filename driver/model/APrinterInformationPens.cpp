// The model's pen registry and pens-configuration registry, built from the
// model file on first request.  Each is built whole under the object's lock
// and published only once built, so a reader on another thread never sees
// a registry being filled, and a failure leaves nothing behind: the next
// call tries again.

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "driver/model/APrinterInformation.h"
#include "driver/status/pens/IPens.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/ASharedObject.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

template <class T>
using Holder = ASharedObjectPtr<T>;

std::vector<AOrvString> ChildNames(const AAttribute& node) { return node.GetChildNames(); }

}  // namespace

IPenRegistry* APrinterInformation::GetPenRegistry() const {
  // The quick path takes no lock. It relies on Publish showing a registry only when it is
  // complete.
  if (IPenRegistry* registry = penRegistry.Get()) {
    return registry;
  }
  // Both registries share this lock. A std::mutex is not recursive, so neither method may call the
  // other while it builds.
  std::lock_guard<std::mutex> lock(fPensLock);
  // Another thread may have published while this one waited for the lock; without a second look
  // the registry would be built twice.
  if (IPenRegistry* registry = penRegistry.Get()) {
    return registry;
  }
  const AAttribute* sets =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kCartridgeDyeSetsAttr));
  Holder<IPenRegistry> registry(IPenRegistry::Create());
  if (!registry) {
    throw AOrvInternalException("APrinterInformation::GetPenRegistry - no memory");
  }
  // The child names of the dye-sets node are the pen names, and the children of each pen are its
  // dyes.
  for (const AOrvString& name : ChildNames(*sets)) {
    const AAttribute* pen = sets->GetNamedChild(name);
    std::vector<AOrvString> dyeNames = ChildNames(*pen);
    std::set<AOrvString> dyes(dyeNames.begin(), dyeNames.end());
    Holder<IPen> made(IPen::Create(name, dyes));
    // A pen that cannot be made is left out, and the others are still registered.
    if (made) {
      registry->RegisterPen(made.get());
    }
  }
  // The last step on purpose: an exception further up leaves penRegistry unset.
  penRegistry.Publish(registry.release());
  return penRegistry.Get();
}

IPensConfigRegistry* APrinterInformation::GetPensConfigRegistry() const {
  if (IPensConfigRegistry* registry = pensConfigRegistry.Get()) {
    return registry;
  }
  std::lock_guard<std::mutex> lock(fPensLock);
  if (IPensConfigRegistry* registry = pensConfigRegistry.Get()) {
    return registry;
  }
  const AAttribute* configs =
      ModelNode().GetRelativeChild(AAttributePath(PrinterInfoDefs::kPenConfigurationsAttr));
  Holder<IPensConfigRegistry> registry(IPensConfigRegistry::Create());
  if (!registry) {
    throw AOrvInternalException("APrinterInformation::GetPensConfigRegistry - no memory");
  }
  for (const AOrvString& name : ChildNames(*configs)) {
    const AAttribute* config = configs->GetNamedChild(name);
    const AAttribute* dyesNode =
        config->GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kPenConfigDyesAttr));
    // A configuration without a dyes node is skipped and does not stop the rest.
    if (dyesNode == nullptr) {
      continue;
    }
    std::vector<AOrvString> dyes = ChildNames(*dyesNode);
    std::vector<unsigned int> indexes;
    indexes.reserve(dyes.size());
    bool complete = true;
    for (const AOrvString& dye : dyes) {
      AOrvString index = dyesNode->GetNamedChild(dye)->GetXMLAttributeValue(AOrvString("Index"));
      // One dye without an Index leaves the order unknown, so the whole configuration is dropped,
      // not just that dye.
      if (index.IsEmpty()) {
        complete = false;
        break;
      }
      // `indexes` runs in step with `dyes`, one entry per dye. CFStringGetIntValue gives 0 for
      // text that is not a number.
      indexes.push_back(static_cast<unsigned int>(CFStringGetIntValue(index.GetCFString())));
    }
    if (!complete) {
      continue;
    }
    // The dyes are put in order by their Index values before the configuration is created from
    // them.
    ReorderArrayWithIndexes(dyes, indexes);
    // The stored integer is cast without a range check. Unlike a missing dyes node, a missing
    // value here throws and ends the whole build.
    auto pens = static_cast<InstalledPensType>(
        config->GetIntegerValForChild(AAttributePath(PrinterInfoDefs::kPenConfigValueAttr)));
    Holder<IPensConfig> made(IPensConfig::Create(name, dyes, pens));
    if (made) {
      registry->RegisterPensConfiguration(made.get());
    }
  }
  pensConfigRegistry.Publish(registry.release());
  return pensConfigRegistry.Get();
}
