#pragma once
// The renderer family: IRenderer, the component that turns a job's raster
// into printer commands, and its family root ACRRenderer, which creates the
// class the printer model registers for the role "ARenderer".
//
// The construction record lives only during the factory call: FinalConstruct
// copies what it keeps.  The caller owns the one reference of the returned
// object.  There is no fallback: a class the model names but the driver
// lacks fails.
//
// Errors of Create: an exception of GetRegisteredClass passes unchanged; an
// empty class name throws AOrvBadParameterException "Empty key passed to
// 'AHashKey::AHashKey()'"; a class not registered throws
// AOrvNotFoundException "ACRRenderer::Create - not registered: <name>";
// other failures of the factory pass unchanged.
//
// Threads: only the lookup runs inside the registry's region, so building a
// renderer may create components of the same family.

#include <string>

#include "driver/model/RegisteredClass.h"
#include "driver/raster/formats/RasterTypes.h"
#include "driver/registry/AClassFactory.h"
#include "platform/orvutils/CreatableProtocol.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettings;
class AJobSettingsServer;
class ABundle;
}  // namespace com_orv_cups_tessel1_util_1_0

class IPrinterInformation;
class IPrinterStatus;
class IIOConnection;
class ACommandSender;
class IRasterDataSource;

// A size in points: width, height.
struct ADoubleSize {
  double width = 0;
  double height = 0;
};

// The renderer of a job.  The raster page reader asks it, when a job
// starts, whether white bands may be skipped, what a padded input row width
// must be a multiple of, and (in the clip-content-by-margins mode) the crop
// rectangle in input pixels.
class IRenderer : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  // Job and page brackets, called by the filter on its main thread.
  virtual void OpenJob() = 0;
  virtual void CloseJob() = 0;
  virtual void OpenPage() = 0;
  virtual void ClosePage() = 0;
  // Renders every band the source has ready for the current page.
  virtual void ProcessOneSystemBand(IRasterDataSource* source) = 0;
  // Stops the band loops at the next band or row; `immediate` also drops
  // what the command sender has queued.  May come from the cancel path.
  virtual void AbortPrinting(bool immediate) = 0;
  virtual bool CanSkipWhiteSpaces() const = 0;
  virtual std::int32_t GetUnpaddingMultiplierForInputBandWidth() const = 0;
  // The largest printout in points (the model's raster area with overspray).
  virtual ADoubleSize GetMaxAllowablePrintoutSize() const = 0;
  virtual float GetExtraWidthFactorForInputBandWidth() const = 0;
  virtual void GetPageConstraints(AIntPoint& offset, PMRect& crop) const = 0;
  virtual std::uint32_t GetInputDataFormat() const = 0;
  virtual PMResolution GetInputResolution() const = 0;
  virtual PMResolution GetRGBResolution() const = 0;
  virtual PMResolution GetKResolution() const = 0;
  virtual com_orv_cups_tessel1_util_1_0::AJobSettingsServer* GetJobSettingsServer() const = 0;
  virtual std::int32_t GetCurrentPageNo() const = 0;

 protected:
  ~IRenderer() override {}
};

class ACRRendererEnvir {
 public:
  struct AConstructParam {
    com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings;
    ACommandSender* commandSender;
    IPrinterInformation* printerInformation;
    IPrinterStatus* printerStatus;
    IIOConnection* ioConnection;
    const com_orv_cups_tessel1_util_1_0::ABundle* driverBundle;
  };
};

class ACRRenderer : public ACreatable<IRenderer, ACRRendererEnvir::AConstructParam*>,
                    public ACRRendererEnvir,
                    public AClassRegistry2Base<ACRRenderer> {
 public:
  static IRenderer* Create(com_orv_cups_tessel1_util_1_0::AJobSettings* jobSettings,
                           ACommandSender* commandSender, IPrinterInformation* printerInformation,
                           IPrinterStatus* printerStatus, IIOConnection* ioConnection,
                           const com_orv_cups_tessel1_util_1_0::ABundle& driverBundle) {
    com_orv_cups_tessel1_util_1_0::AOrvString name =
        RegisteredClassForRole(printerInformation, CFSTR("ARenderer"), "ACRRenderer::Create");
    const char* className = RegistryKey(name);
    KeyClassFactoryProtocol* factory = nullptr;
    try {
      factory = CRFindFactory(className);
    } catch (const com_orv_cups_tessel1_util_1_0::AOrvNotFoundException&) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotFoundException(
          std::string("ACRRenderer::Create - not registered: ") + className);
    }
    // What the renderer's own construction throws passes unchanged.
    AConstructParam param{jobSettings,   commandSender, printerInformation,
                          printerStatus, ioConnection,  &driverBundle};
    return static_cast<ACRRenderer*>(factory->Create(&param));
  }
};
