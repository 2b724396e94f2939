#pragma once
// The model dispatch: a new driver object of the model class a USB product
// id names, owned by whoever asked for it.
//
//   TScanMacKembra dispatch;
//   KembraPtr driver;
//   dispatch.OpenMacKembra(productId, &driver);
//   if (driver) driver->initDriver(...);

#include "scanner/device/IKembra.h"
#include "scanner/device/models/ModelClassIds.h"

#include <cstdint>
#include <memory>

// Destroys a driver object made by the dispatch.
struct KembraDeleter {
  void operator()(IKembra* driver) const;
};
using KembraPtr = std::unique_ptr<IKembra, KembraDeleter>;

class TScanMacKembra {
 public:
  // Always 0. *driver becomes a new object of the id's model class, or null
  // for an id no class serves (whatever was made before).
  std::int32_t OpenMacKembra(std::uint32_t productId, KembraPtr* driver);
};

// The class identifier and class name of a driver object the dispatch
// made (null for any other object).
const KembraClassId* ClassIdOf(const IKembra* driver);
const char* ClassNameOf(const IKembra* driver);
