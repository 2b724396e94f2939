/*
 * Turns a USB product id into a newly allocated driver object and finds such an object's class
 * identifier and name again. OpenMacKembra maps the id to a ModelClass, Make allocates the
 * matching object, and the caller's KembraPtr takes it over. KembraDeleter later destroys it as a
 * CKembra, the base that Make returns. ClassNameOf builds on ClassIdOf and looks the identifier up
 * in the ModelClasses table.
 */
#include "scanner/device/models/TScanMacKembra.h"

#include "scanner/device/models/CKembraAio.h"
#include "scanner/device/models/CKembraDromble.h"
#include "scanner/device/models/CKembraGravin.h"
#include "scanner/device/models/CKembraIsko.h"
#include "scanner/device/models/CKembraKofran.h"
#include "scanner/device/models/CKembraNomick.h"
#include "scanner/device/models/CKembraOstrel.h"
#include "scanner/device/models/CKembraPradel.h"
#include "scanner/device/models/CKembraSutelo.h"
#include "scanner/device/models/CKembraTibbard.h"
#include "scanner/device/models/CKembraTirrow.h"
#include "scanner/device/models/CKembraWendrak.h"
#include "scanner/device/models/CKembraYselle.h"
#include "scanner/device/models/ModelClass.h"

using orv::scandevice::models::ModelClass;

namespace {

CKembra* Make(ModelClass modelClass) {
  switch (modelClass) {
    case ModelClass::kPradel:
      return new CKembraPradel;
    case ModelClass::kKofran:
      return new CKembraKofran;
    case ModelClass::kSutelo:
      return new CKembraSutelo;
    case ModelClass::kNomick:
      return new CKembraNomick;
    case ModelClass::kTirrow:
      return new CKembraTirrow;
    case ModelClass::kDromble:
      return new CKembraDromble;
    case ModelClass::kGravin:
      return new CKembraGravin;
    case ModelClass::kOstrel:
      return new CKembraOstrel;
    case ModelClass::kWendrak:
      return new CKembraWendrak;
    case ModelClass::kYselle:
      return new CKembraYselle;
    case ModelClass::kTibbard:
      return new CKembraTibbard;
    case ModelClass::kAio:
      return new CKembraAio;
    case ModelClass::kIsko:
      return new CKembraIsko;
  }
  return nullptr;
}

}  // namespace

// The static cast checks nothing at run time, so a KembraPtr may hold only objects derived from
// CKembra.
void KembraDeleter::operator()(IKembra* driver) const { delete static_cast<CKembra*>(driver); }

std::int32_t TScanMacKembra::OpenMacKembra(std::uint32_t productId, KembraPtr* driver) {
  if (driver == nullptr) return 0;
  const auto modelClass = orv::scandevice::models::ModelClassForProduct(productId);
  // The new object is built before reset destroys the one held so far; an id without a class
  // destroys that one too and leaves null.
  driver->reset(modelClass ? Make(*modelClass) : nullptr);
  return 0;
}

const KembraClassId* ClassIdOf(const IKembra* driver) {
  // dynamic_cast gives null both for a null driver and for an object without this base.
  const auto* model = dynamic_cast<const CComObjectRootEx*>(driver);
  return model != nullptr ? &model->ClassId() : nullptr;
}

const char* ClassNameOf(const IKembra* driver) {
  const KembraClassId* id = ClassIdOf(driver);
  if (id == nullptr) return nullptr;
  for (const auto& info : orv::scandevice::models::ModelClasses()) {
    if (*info.classId == *id) return info.name;
  }
  return nullptr;
}
