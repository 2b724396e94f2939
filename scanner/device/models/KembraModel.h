#pragma once
// What the scanner model classes share: the class identity (each class
// derives from CComObjectRootEx, CComCoClass and, through CKembraModel,
// CKembra), the model's log, its scanner profile, the "CCD Type" property,
// and the fixed geometry of the classes that snap onto a ladder.

#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/models/ModelClass.h"
#include "scanner/device/models/ModelClassIds.h"
#include "scanner/device/models/ModelGeometry.h"

#include <optional>
#include <string>
#include <vector>

// The identity of a model class: its class identifier.
class CComObjectRootEx {
 public:
  virtual ~CComObjectRootEx() = default;
  virtual const KembraClassId& ClassId() const = 0;
};

template <class T, const KembraClassId* Id>
class CComCoClass {
 public:
  static const KembraClassId& GetObjectCLSID() { return *Id; }
};

class CKembraModel : public CKembra {
 public:
  ~CKembraModel() override;

 protected:
  // Takes the class's log settings, makes its log and traces
  // "<class>::Constructor".
  explicit CKembraModel(orv::scandevice::models::ModelClass modelClass);

  const char* ClassName() const;
  // "<class>::<operation>", for a trace scope.
  const char* ScopeName(const char* operation);

  // The scanner attributes from "orv" + base name + ".spf" (and the
  // device's profile text, when given).
  void LoadProfile(const std::string& baseName, const unsigned char* deviceText = nullptr,
                   unsigned long deviceLength = 0);
  // The profile of the class's base-name rule.
  Result LoadNamedProfile();
  // The "CCD Type" text property; none without the properties interface or
  // when the read fails.
  std::optional<std::string> ReadCcdType();
  std::string Model() const;
  // A property's name as the bundle takes it.
  static std::vector<std::uint32_t> WideName(const char* name);

  orv::scandevice::models::ModelScanState ScanState() const;

  // The fixed geometry of the classes that have one.
  Result FixedGetGeomControl(_GEOM_CONTROL* geometry);
  Result FixedInitGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                       std::uint8_t* filter);
  Result FixedInitGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                        HIGH_RES_FILTER* filter);
  // initGeom of the classes whose rule yields a high-resolution filter:
  // through initGeom2, the filter output set exactly for filter 1.
  Result InitGeomThroughInitGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                  std::uint8_t* scaled, std::uint8_t* filter);
  // needsGammaTable of the classes that always want one.
  Result AlwaysNeedsGammaTable(std::uint8_t* needs);
  // Sends the dither matrix of a dithered black-and-white scan through
  // `dither`.
  Result SendDitherMatrix(const IDither* dither);

  // Set by a successful snap of the classes that keep the flag.
  std::uint8_t fHighResolution = 0;

 private:
  // The snapping body with its trace scope already open.
  Result Snap(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
              std::uint8_t* filter, HIGH_RES_FILTER* highResFilter);

  orv::scandevice::models::ModelClass fModelClass;
};
