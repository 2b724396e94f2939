/*
 * Keeps one constant table of the scanner classes and answers three lookups from it: the whole
 * list, one entry by enum value, and the class behind a USB product id. The product route goes by
 * name: the product-id table yields a class name, which is then matched against the names held
 * here.
 */
#include "scanner/device/models/ModelClass.h"

#include "scanner/abi/ScannerProductIds.h"

#include <array>
#include <cstring>

namespace orv::scandevice::models {

namespace {

// Entries must stand in the enumerator order of ModelClass, because InfoOf uses the enum value as
// the index: kGravin is 6 and so has to be the seventh entry.
constexpr std::array<ModelClassInfo, 13> kClasses = {{
    {ModelClass::kPradel, "CKembraPradel", &CLSID_KembraPradel},
    {ModelClass::kKofran, "CKembraKofran", &CLSID_KembraKofran},
    {ModelClass::kSutelo, "CKembraSutelo", &CLSID_KembraSutelo},
    {ModelClass::kNomick, "CKembraNomick", &CLSID_KembraNomick},
    {ModelClass::kTirrow, "CKembraTirrow", &CLSID_KembraTirrow},
    {ModelClass::kDromble, "CKembraDromble", &CLSID_KembraDromble},
    {ModelClass::kGravin, "CKembraGravin", &CLSID_KembraGravin},
    {ModelClass::kOstrel, "CKembraOstrel", &CLSID_KembraOstrel},
    {ModelClass::kWendrak, "CKembraWendrak", &CLSID_KembraWendrak},
    {ModelClass::kYselle, "CKembraYselle", &CLSID_KembraYselle},
    {ModelClass::kTibbard, "CKembraTibbard", &CLSID_KembraTibbard},
    {ModelClass::kAio, "CKembraAio", &CLSID_KembraAio},
    {ModelClass::kIsko, "CKembraIsko", &CLSID_KembraIsko},
}};

}  // namespace

std::span<const ModelClassInfo> ModelClasses() { return kClasses; }

const ModelClassInfo& InfoOf(ModelClass modelClass) {
  return kClasses[static_cast<std::size_t>(modelClass)];
}

std::optional<ModelClass> ModelClassForProduct(std::uint32_t productId) {
  for (const OrvScannerProduct& product : kOrvScannerProducts) {
    if (product.productId != productId) continue;
    for (const ModelClassInfo& info : kClasses) {
      // The text is compared, not the pointer, so the two tables need not share their strings. A
      // listed id whose name matches no class does not end the search; later products are still
      // tried before nullopt.
      if (std::strcmp(info.name, product.modelClass) == 0) return info.modelClass;
    }
  }
  return std::nullopt;
}

}  // namespace orv::scandevice::models
