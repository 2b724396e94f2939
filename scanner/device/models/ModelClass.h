#pragma once
// The thirteen scanner model classes as values, and the dispatch from a
// USB product id to its class, read from the product-id table
// (scanner/abi/ScannerProductIds.h).

#include "scanner/device/models/ModelClassIds.h"

#include <cstdint>
#include <optional>
#include <span>

namespace orv::scandevice::models {

enum class ModelClass : std::uint8_t {
  kPradel,
  kKofran,
  kSutelo,
  kNomick,
  kTirrow,
  kDromble,
  kGravin,
  kOstrel,
  kWendrak,
  kYselle,
  kTibbard,
  kAio,
  kIsko,
};

struct ModelClassInfo {
  ModelClass modelClass;
  const char* name;  // "CKembraPradel", as the product-id table names it
  const KembraClassId* classId;
};

// Every class, in the order above.
std::span<const ModelClassInfo> ModelClasses();
const ModelClassInfo& InfoOf(ModelClass modelClass);

// The class the product-id table gives the id; none for an id it does not
// list.
std::optional<ModelClass> ModelClassForProduct(std::uint32_t productId);

}  // namespace orv::scandevice::models
