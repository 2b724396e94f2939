#pragma once
// The scanner source: the stage at the head of every pipe that reads a
// scanner. It owns the driver object the model dispatch made for the
// device's product id, the five hardware stages of its sub-pipe and the
// attribute collaborator; it publishes what the scanner can do, tells the
// driver each pass's properties, reads the lines (waiting on a slow device,
// keeping the thermometer and cancel live) and unlocks a scanner left
// locked while idle.
//
// Main thread only, but for EventCallback, which the driver's bundle calls
// on its own thread: it only stores the thermometer's two atomics.

#include "scanner/abi/ScanDevInfo.h"
#include "scanner/device/Tsource.h"
#include "scanner/device/models/ModelClassIds.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "scanner/device/stages/KembraStages.h"
#include "scanner/device/stages/TscanAttribKembra.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TScannerModelKembra : public Tsource, public Zorla::IEventCallback {
 public:
  // The driver from the model dispatch for the record's product id.
  TScannerModelKembra(cCollabMap* board, const Zorla::_SCAN_DEV_INFO& device);
  // The given driver (none: the stage stays without a scanner).
  TScannerModelKembra(cCollabMap* board, const Zorla::_SCAN_DEV_INFO& device, KembraPtr driver);
  // Closes the driver, destroys the six collaborators, then the driver.
  ~TScannerModelKembra() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t initDriver() override;
  std::int16_t init() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  std::int16_t idle() override;

  std::int32_t EventCallback(std::uint32_t session, std::uint32_t event, std::uint32_t value,
                             std::uint32_t reserved) override;
  std::int32_t QueryInterface(const std::uint8_t* interfaceId, void** object) override;
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 2; }

  virtual Transform* buildPipe();
  virtual std::int16_t mapError(IKembra::Result result) { return MapKembraResult(result); }
  virtual std::int16_t putSpeedMode(std::int32_t) { return 0; }
  virtual IKembra::Result setScannerTonemap();
  virtual IKembra::Result setScannerMatrix() { return 0; }
  virtual std::uint8_t scannerHasColor();
  virtual std::uint8_t scannerHasConvolutions() { return 0; }
  virtual std::uint8_t scannerHasRGBTonemaps() { return 1; }
  // 16.16 inches.
  virtual std::int32_t maxXExtent();
  virtual std::int32_t maxYExtent();
  virtual std::uint32_t maxXExtentPix();
  virtual std::uint32_t maxYExtentPix();
  virtual std::uint32_t maxXExtentPix(std::uint8_t xpa, std::uint8_t adf);
  virtual std::uint32_t maxYExtentPix(std::uint8_t xpa, std::uint8_t adf);
  virtual std::uint8_t maxPixelDepth();
  virtual std::uint8_t lampNeedsWarmup() { return 0; }
  virtual std::int32_t bestIQSpeedMode() { return 4; }
  virtual std::int32_t fastestIQSpeedMode() { return 4; }
  // The source names no class of its own: 0, and the identifier is left as
  // it was.
  virtual std::int32_t getKembraCLSID(KembraClassId* /*id*/) { return 0; }

  // The ids the stage publishes, in the order published.
  static const std::vector<COLLAB_MSG>& PublishedIds();
  // Ticks (1/60 s) a scanner may stay locked while idle before it is
  // unlocked.
  static constexpr std::uint32_t kIdleUnlockTicks = 18000;

  IKembra* driver() const { return fDriver.get(); }
  const Zorla::_SCAN_DEV_INFO& device() const { return fDevice; }

 private:
  struct Published {
    COLLAB_MSG id;
    COLLAB_VALUE (*answer)(TScannerModelKembra& s, IKembra* d);
  };
  static const std::vector<Published>& PublishedTable();
  std::uint8_t Xpa() { return static_cast<std::uint8_t>(CoGetValue(kIMxpaScanEnabled)); }
  bool Preview() { return CoGetValue(kIMisPreview) != 0; }
  void UpdateThermometer();
  // The steps of init after the driver took the scan.
  std::int16_t InitAfterFirstScanInit();
  std::int16_t SetOutputFromDriver(std::uint32_t bytesPerLine, std::uint32_t lines);
  void putFeeder(COLLAB_VALUE value);
  void AdapterSwitched();
  const wchar_t* AdapterModelText();

  // Declared first so that it goes last.
  KembraPtr fDriver;
  std::unique_ptr<TgeomKembraHW> fGeom;
  std::unique_ptr<TlutKembraHW> fTone;
  std::unique_ptr<TscanAttribKembra> fAttrib;
  std::unique_ptr<TimtypKembraHW> fImtyp;
  std::unique_ptr<TsharpKembraHW> fSharp;
  std::unique_ptr<TmatrKembraHW> fMatrix;

  Zorla::_SCAN_DEV_INFO fDevice{};
  Transform* fLastStage = nullptr;
  std::int16_t fReadPhase = 0;
  std::int32_t fDelivered = 0;
  bool fSubPipeBuilt = false;
  bool fScanTermDone = false;  // a failed init already ended the scan
  bool fScanStarted = false;   // finalScanInit ran in this pass
  std::uint8_t fDeepPixel = 0;
  std::uint32_t fLampTimeout = 1;
  std::wstring fFrontPanelText;
  std::uint32_t fIdleStart = 0;
  bool fIdling = false;
  IKembra::Result fPendingError = 0;
  std::int16_t fOpenError = 3;
  std::uint8_t fFeeder = 0;
  std::uint8_t fDuplex = 0;
  std::uint8_t fAdapterLampOn = 0;
  std::uint8_t fDemoire = 0;
  wchar_t fModel[16] = {};
  wchar_t fAdapterModel[16] = {};
  std::int32_t fTemplateNumber = 0;
  std::int32_t fTemplateType = 0;
  std::uint32_t fNotificationMask = 0, fEventMask = 0;
  std::atomic<std::int32_t> fThermoStatus{0}, fThermoPercent{0};
  const wchar_t fEmptyIdentifier[1] = {};
};
