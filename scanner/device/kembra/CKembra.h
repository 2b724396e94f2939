#pragma once
// The driver object: the one implementation of IKembra. It opens its own
// session on the device through the driver bundle's interface table (the
// scanner-access holder keeps the first session open and locked), copies
// the device's records, answers from those copies, prepares and runs scans
// through the read-ahead reader and turns every device error into a driver
// result (docs/scanner-errors.md).
//
// CKembra is abstract: a model class derives from it, names its scanner
// profile (loadScanAttrib) and replaces the operations its model does
// differently. It reaches the state below directly; the names are stable.
// A model's constructor may replace the driver log (fLog) with its own.
//
// Every conversation with the device goes through one lock guard (lock 0,
// 30 s); only a scan's lock (until scanTerm), a feeder stack and a network
// reservation outlive an operation, and closeDriver releases whatever is
// still held. Main thread only, except the reader's own thread (its
// Scan runs on the caller's thread, reading through the same session) and
// cancelScan, which goes straight to the device.

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/IKembra.h"
#include "scanner/device/KembraResults.h"
#include "scanner/device/KembraTypes.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/device/ScanThreadMac.h"
#include "scanner/device/kembra/ResolutionLists.h"
#include "scanner/device/kembra/ZorlaErrorMap.h"
#include "scanner/device/log/HResult.h"
#include "scanner/device/log/KembraLog.h"

#include <cstdint>
#include <memory>
#include <string>

class COrvSWBornOnDate;
class CScanAttrib;
class ScannerAccess;

class CKembra : public IKembra {
 public:
  // The longest device warm-up waited for; a device asking for more waits
  // this long (and the log says so).
  static constexpr std::uint32_t kMaxWarmUpSeconds = 120;
  // The connection kind of a network scanner.
  static constexpr std::uint16_t kConnectionNetwork = 5;
  // Source kinds of the resolution lists and of the 6-colour and hardware
  // dust-and-scratch flags.
  enum ResolutionKind : int {
    kResFlatbed = 0,
    kResADF = 1,
    kResXPAPositive = 2,
    kResXPANegative = 3
  };
  enum Source : int { kSourceFlatbed = 0, kSourceADF = 1, kSourceXPA = 2 };

  CKembra();
  CKembra(const CKembra&) = delete;
  CKembra& operator=(const CKembra&) = delete;
  virtual ~CKembra();

  Result getADFCanDetectEndOfPage(std::uint8_t* canDetect) override;
  Result getXPARotation(std::uint16_t* rotation) override;
  Result getCompressionType(COMPRESSION_TYPE* type) override;
  Result getExclusionAreas(unsigned long* count, _EXCLUSION_AREAS** areas) override;
  Result setLCDScanToString(const wchar_t* text) override;
  Result setLampTimeout(LAMP_STATE state) override;
  Result getADFType(ADFTYPE* type) override;
  Result setCompressionType(COMPRESSION_TYPE type) override;
  Result getCompressionTypesAvailable(std::uint32_t* mask) override;
  Result getFlatbedCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getDarkTuningCoeffs(_DARK_TUNING_COEFFS* coeffs) override;
  Result getDefaults(_DEFAULTS* defaults) override;
  Result getSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* coeffs) override;
  Result getNeg6x3Matrix(double* matrix) override;
  Result getNeg3x3Matrix(double* matrix) override;
  Result getPrintMatrix(double* matrix) override;
  Result getADFMatrix(double* matrix) override;
  Result getSlideMatrix(double* matrix) override;
  Result getKchromeSlideCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getSlideCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getNegCoeffs(_COLOR_COEFFS* coeffs) override;
  Result getGammaBytesPerEntry(std::uint16_t* bytes) override;
  Result getGammaMaxEntryValue(std::uint32_t* value) override;
  Result getGammaEntriesPerChannel(std::uint32_t* entries) override;
  // count: bytes per table (bytes per entry x entries per channel).
  Result setGammaTable(std::uint32_t count, const void* red, const void* green,
                       const void* blue) override;
  Result needsGammaTable(std::uint8_t* needs) override;
  Result maxOpticalResolution(std::uint16_t* resolution) override;
  Result maxPixelDepth(std::uint8_t adapter, std::uint8_t feeder, std::uint8_t* depth) override;
  Result scannerHasColor(std::uint8_t* color) override;
  Result adfAbortStack() override;
  Result lampOn(std::uint8_t adapter) override;
  Result getLampStatus(std::uint8_t* lit, std::uint8_t adapter) override;
  Result adfReady(std::uint8_t* ready) override;
  Result adfAvailable(std::uint8_t* available) override;
  Result xpaReady(std::uint8_t* ready) override;
  Result maxExtentX(std::uint8_t adapter, std::uint8_t feeder, std::uint32_t* extent) override;
  Result maxExtentY(std::uint8_t adapter, std::uint8_t feeder, std::uint32_t* extent) override;
  Result minResolution(std::uint8_t adapter, std::uint8_t feeder,
                       std::uint16_t* resolution) override;
  Result maxResolutionX(std::uint8_t adapter, std::uint8_t feeder,
                        std::uint16_t* resolution) override;
  Result maxResolutionY(std::uint8_t adapter, std::uint8_t feeder,
                        std::uint16_t* resolution) override;
  Result getScanCount(std::int32_t* count) override;
  // day | month << 8 | year << 16
  Result getBornOnDate(std::uint32_t* date) override;
  Result initImtyp(_IMAGE_TYPE* type) override;
  Result initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                  std::uint8_t* filter) override;
  Result getGeomControl(_GEOM_CONTROL* geometry) override;
  // identifier: 16 bytes, the USB product id in the first 32-bit word.
  Result initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                    std::uint16_t connectionKind, const wchar_t* secondName) override;
  Result closeDriver() override;
  Result firstScanInit(_SCAN_PROPS* properties) override;
  Result secondScanInit(std::uint32_t* bytesPerLine, std::uint32_t* lines) override;
  Result finalScanInit() override;
  Result scanTerm() override;
  // phase 2 on a scan's first call; bytesRead: in, the bytes to read
  // first (non-zero to start); out, the bytes read.
  Result scan(std::int32_t phase, std::uint8_t* buffer, std::uint32_t size,
              std::uint32_t* bytesRead, std::uint32_t bytesPerLine) override;
  Result getSpecialMaxPixProcessing(std::uint8_t* flag) override;
  Result getPrintMatrixMaxPix(double* matrix) override;
  Result getADFMatrixMaxPix(double* matrix) override;
  Result getSharpSmoothCoeffsMaxPix(_SHARP_SMOOTH_COEFFS* coeffs) override;
  Result getFlatbedCoeffsMaxPix(_COLOR_COEFFS* coeffs) override;
  Result getRescanCapable(std::uint8_t* capable) override;
  Result getScannerPageFedFromADF(std::uint8_t* fromFeeder) override;
  Result getScannerLocked(std::uint8_t* locked) override;
  Result unlockScanner() override;
  Result getScannerType(SCANNER_TYPE* type) override;
  Result getDarkTuningCoeffs2(_DARK_TUNING_COEFFS_2* coeffs) override;
  Result getADFCoeffs(_COLOR_COEFFS* coeffs) override;
  Result initHWSharpening(std::int32_t value, std::int32_t* applied) override;
  Result getGrayMatrixCoeffs(_GRAY_MATRIX_COEFFS* coeffs) override;
  Result HWMatrixAvail(std::uint8_t* available) override;
  // Nine values, row by row.
  Result initHWMatrix(const double* matrix) override;
  Result getSlideDefaultSelection(_SELECTION_AREA* area) override;
  Result getNegDefaultSelection(_SELECTION_AREA* area) override;
  // capacity in wide characters, the terminator included.
  Result getFirmwareVersion(wchar_t* version, std::uint32_t capacity) override;
  Result getNetworkState(NETWORK_STATES* state) override;
  Result putNetworkState(NETWORK_STATES state) override;
  Result getDuplexAvailable(std::uint8_t* available) override;
  Result getDuplexEnabled(std::uint8_t* enabled) override;
  Result getADFRotation(std::uint16_t* rotation) override;
  Result initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                   HIGH_RES_FILTER* filter) override;
  Result getRescanCapable2(std::uint8_t* capable, std::uint8_t feeder) override;
  Result getSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* coeffs) override;
  Result getDeEchoFilter(std::uint8_t* filter) override;
  Result firstScanInit2(_SCAN_PROPS_2* properties) override;
  Result getDuplexSWControlAvailable(std::uint8_t* available) override;
  Result getSlideSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* coeffs) override;
  Result getSlideSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* coeffs) override;
  Result getNegSharpSmoothCoeffs(_SHARP_SMOOTH_COEFFS* coeffs) override;
  Result getNegSharpSmoothCoeffs2(_SHARP_SMOOTH_COEFFS_2* coeffs) override;
  Result getSoftenCenterCoeffs(_SOFTEN_CENTER_COEFFS* coeffs) override;
  // The list blocks come from NewPtr; the caller releases them (DisposePtr).
  Result getFlatbedDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) override;
  Result getSlideDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) override;
  Result getNegDestreakCoeffs(unsigned long* count, _DESTREAK_COEFFS** list) override;
  Result maxExtentX2(std::uint8_t adapter, std::uint16_t templateIndex, std::uint8_t feeder,
                     std::uint32_t* extent) override;
  Result maxExtentY2(std::uint8_t adapter, std::uint16_t templateIndex, std::uint8_t feeder,
                     std::uint32_t* extent) override;
  Result getXPARotation2(std::uint16_t templateIndex, std::uint16_t* rotation) override;
  Result getFlatbedDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** list) override;
  Result getSlideDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** list) override;
  Result getNegDustnscratchCoeffs(unsigned long* count, _DUSTNSCRATCH_COEFFS** list) override;
  // A new text, the record's whole model field and a terminator, that the
  // caller frees with delete[].
  Result getScannerModelNumber(wchar_t** model) override;
  Result getXPAModelNumber(wchar_t** model) override;
  Result getLargeFormatDustnscratchCoeffs(unsigned long* count,
                                          _DUSTNSCRATCH_COEFFS** list) override;
  Result firstScanInit3(_SCAN_PROPS_3* properties) override;
  Result getXPAMirror(std::uint16_t templateIndex, std::uint8_t* mirror) override;
  Result getNegCoeffs2(_COLOR_COEFFS_FIX* coeffs) override;
  Result getSlideCoeffs2(_COLOR_COEFFS_FIX* coeffs) override;
  Result getKchromeSlideCoeffs2(_COLOR_COEFFS_FIX* coeffs) override;
  Result getFlatbedCoeffs2(_COLOR_COEFFS_FIX* coeffs) override;
  Result getADFCoeffs2(_COLOR_COEFFS_FIX* coeffs) override;
  Result getFlatbedCoeffsMaxPix2(_COLOR_COEFFS_FIX* coeffs) override;
  Result getPrintDarkValuesFix(_DARK_VALUES_FIX* values) override;
  Result getSlideDarkValuesFix(_DARK_VALUES_FIX* values) override;
  Result getNegDarkValuesFix(_DARK_VALUES_FIX* values) override;
  Result firstScanInit4(_SCAN_PROPS_4* properties) override;
  Result getPrintLogMatrix(double* matrix) override;
  Result getT5RPrintLogMatrix(double* matrix) override;
  Result getSlideLogMatrix(double* matrix) override;
  Result get6ColorCapable(std::uint8_t* capable) override;
  Result getHWDSCapable(std::uint8_t* capable) override;
  Result getEnhancedDefaults(_ENHANCED_DEFAULTS* defaults) override;
  Result getKchromeSlideMatrix(double* matrix) override;
  Result getKchromeSlideLogMatrix(double* matrix) override;
  Result getT5RSlideMatrix(double* matrix) override;
  Result getT5RSlideLogMatrix(double* matrix) override;
  Result getT5RKchromeSlideMatrix(double* matrix) override;
  Result getT5RKchromeSlideLogMatrix(double* matrix) override;
  Result getT5RPrintMatrix(double* matrix) override;
  Result getT5RNeg3x3Matrix(double* matrix) override;
  Result getT5RNeg3x6Matrix(double* matrix) override;
  Result getT5RNegCoeffs(_COLOR_COEFFS_FIX* coeffs) override;
  Result getT5RSlideCoeffs(_COLOR_COEFFS_FIX* coeffs) override;
  Result getT5RKchromeSlideCoeffs(_COLOR_COEFFS_FIX* coeffs) override;
  Result getT5RFlatbedCoeffs(_COLOR_COEFFS_FIX* coeffs) override;
  Result getHWSlideDustnscratchCoeffs(unsigned long* count,
                                      _HW_DUSTNSCRATCH_COEFFS** list) override;
  Result getHWNegDustnscratchCoeffs(unsigned long* count, _HW_DUSTNSCRATCH_COEFFS** list) override;
  Result getHWLargeFormatDustnscratchCoeffs(unsigned long* count,
                                            _HW_DUSTNSCRATCH_COEFFS** list) override;
  // The image-finding configuration: a null destination asks for its
  // length; otherwise at most *length bytes are copied.
  Result getRCF(char* destination, unsigned long* length) override;
  Result getNegOECFCoeffs(double* coeffs) override;
  Result getT5RNegOECFCoeffs(double* coeffs) override;
  Result getKodachromeAvail(std::uint8_t* available) override;
  Result CanCancel(std::uint8_t canCancel) override;
  Result cancelScan() override;
  // scan with a wait for the reader of waitMs; KEMBRA_S_WAITING when it
  // had no lines yet.
  Result scan2(std::int32_t phase, std::uint8_t* buffer, std::uint32_t size,
               std::uint32_t* bytesRead, std::uint32_t bytesPerLine, std::uint32_t waitMs) override;
  Result getNotificationEvents(std::uint32_t* flags, std::uint32_t* mask) override;
  Result subscribeDriverEvents(std::uint32_t mask, Zorla::IEventCallback* sink) override;
  Result unsubscribeDriverEvents(std::uint32_t mask) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;

  // The driver object's own operations, in slot order after IKembra's.
  // Fills fScanParams from the scan's properties, geometry and image type.
  virtual Result setupScanParam();
  // Creates the scanner attributes (fScanAttrib) from the model's profile.
  virtual Result loadScanAttrib() = 0;
  virtual Result mapZorlaError(std::uint32_t deviceError);
  // Chooses fJpegLevel for the scan.
  virtual Result getCompressionLevel();
  // Matrices sent before a scan starts; the base sends no dither or
  // convolution matrix.
  virtual Result setDitherMatrix();
  virtual Result setConvolutionMatrix();
  virtual Result setRGBMatrix();
  // The feeder's mode before a feeder scan.
  virtual Result setADFOptions();
  // The first step of opening; the base has nothing to do (0).
  virtual Result CreateScannerInterface(const std::uint8_t* identifier, const wchar_t* secondName,
                                        const IScanner** scanner);
  // The geometry's resolution pairs for the current scan's source.
  virtual void PopulateResLists(_GEOM_CONTROL* geometry);
  // Whether a device resolution serves the geometry's (resX, resY).
  virtual bool GetResInfo(const _GEOM_CONTROL* geometry, DISCRETE_RESOLUTION* found);

 protected:
  // Which steps of opening run. The reduced opening takes only the
  // interfaces of the oldest models (no colour-matrix, feeder-detail,
  // template, model-value, resolution-list or events interface), reads
  // the records without dropping absent features or noting their flags and
  // logs no lamp.
  enum class Opening { kFull, kReduced };
  Result OpenDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                    std::uint16_t connectionKind, const wchar_t* secondName, Opening opening);

  // The scanner-access holder's interface table (null when not opened).
  const OrvInterfaceTable* InterfaceTable() const;
  // mapZorlaError of the last device error.
  Result MappedError() { return mapZorlaError(fError); }
  // The result of a failed device call: its mapped error, or
  // kembra_result::kUnknown when the device named none.
  Result Failed();
  // The feeder's paper as its driver answers it (empty without a feeder),
  // with adfReady's answer. A scan is refused only for a feeder known to be
  // empty; one that cannot tell lets the scan's start find out.
  enum FeederPaper : std::uint32_t { kPaperEmpty = 0, kPaperLoaded = 1, kPaperUnknown = 2 };
  Result feederPaper(std::uint8_t* ready, std::uint32_t* paper);
  // What the error mapping needs of the scan and the device.
  orv::scandevice::ZorlaErrorContext ErrorContext() const;
  // The resolution-list kind of the current scan's source, and its lists.
  int CurrentResolutionKind() const;
  orv::scandevice::ResolutionSource CurrentResolutionSource() const;
  bool IsOpen() const { return fDriverOpen != 0; }
  // The device record's model, read within its field.
  std::string ModelString() const;
  // The scanner attributes of the profile `baseName`, from the default
  // folder, without a device profile: 0.
  Result LoadProfileAttributes(const std::string& baseName);
  CKembraLog& Log() { return *fLog; }

  // Interfaces copied from the table (null: absent).
  const IScanner* fScanner = nullptr;                 // 0
  const IFeeder* fFeeder = nullptr;                   // 3
  const IFeederDetail* fFeederDetail = nullptr;       // 21
  const IAdapter* fAdapter = nullptr;                 // 4
  const IAdapterLamp* fAdapterLamp = nullptr;         // 5
  const ITemplates* fTemplates = nullptr;             // 26
  const INVRAMWrapper* fNVRAM = nullptr;              // 7
  const ICompression* fCompression = nullptr;         // 18
  const ILampTimeout* fLampTimeout = nullptr;         // 11
  const IFrontPanel* fFrontPanel = nullptr;           // 8
  const IProperties* fProperties = nullptr;           // 14
  const IDuplex* fDuplex = nullptr;                   // 20
  const IColorMatrix* fColorMatrix = nullptr;         // 12
  const INetwork* fNetwork = nullptr;                 // 22
  const IDeviceProfile* fDeviceProfile = nullptr;     // 25
  const IResCCD* fResCCDInterface = nullptr;          // 28
  const ITemplateSelect* fTemplateSelect = nullptr;   // 30
  const IEventNotify* fEventNotify = nullptr;         // 29
  const IResolution* fResolutionInterface = nullptr;  // 33

  // The device's records, each whole.
  OrvDeviceInfo fDeviceInfo{};
  OrvFeederInfo fFeederInfo{};
  OrvDuplexInfo fDuplexInfo{};
  OrvFeederDetailInfo fFeederDetailInfo{};
  OrvAdapterInfo fAdapterInfo{};
  OrvTemplateCount fTemplateCount{};
  std::unique_ptr<OrvTemplateInfo[]> fTemplateInfo;  // fTemplateCount.count of them
  OrvDeviceMemoryInfo fMemoryInfo{};
  OrvCompressionInfo fCompressionInfo{};
  OrvFrontPanelInfo fFrontPanelInfo{};
  SCANNER_PARAMETERS fScanParams{};
  OrvScanInfo fScanInfo{};
  OrvColorMatrixInfo fColorMatrixInfo{};
  OrvEventsInfo fEventsInfo{};

  std::uint16_t fConnectionKind = 0;
  // The model value entry 25 reported at opening (its stored profile's
  // length); kept as it came.
  std::uint32_t fModelValue = 0;

  // The resolution lists, one per ResolutionKind.
  IResCCDRecord fResCCD[4]{};
  IResolutionRecord fResolution[4]{};

  std::uint32_t fSession = 0;
  std::uint8_t fSessionOpen = 0;  // the driver's own session
  std::uint32_t fError = 0;       // the last device error (a TERR_ code)

  std::uint8_t fDriverOpen = 0;
  std::uint8_t fScanStarted = 0;
  std::uint8_t fScannerLocked = 0;  // a scan holds the lock until scanTerm
  std::uint8_t fADFStackActive = 0;
  std::uint8_t fCalibrated = 0;
  std::uint8_t fADFPrepared = 0;
  std::uint8_t fNetworkReserved = 0;
  std::uint8_t f6Color[3] = {};  // by Source
  std::uint8_t fHWDS[3] = {};    // by Source
  std::uint8_t fScanPropsValid = 0;
  _SCAN_PROPS_4 fScanProps{};
  std::uint8_t fGeomSet = 0;
  _GEOM_CONTROL fGeom{};

  std::int32_t fColorChannel = kColorChannelRGB;
  std::uint32_t fBitsPerChannel = 8;
  std::int32_t fDitherThreshold = 0;
  COMPRESSION_TYPE fCompressionType = kCompressNone;
  std::uint32_t fJpegLevel = 0;
  std::int32_t fADFPageLength = 0;  // 1/300 inch; 0: not known
  double fHWMatrix[9] = {};

  std::uint8_t fDuplexEnabled = 0;
  std::unique_ptr<ScannerAccess> fScannerAccess;
  std::uint8_t fCanCancel = 1;
  std::unique_ptr<COrvSWBornOnDate> fBornOnDate;
  std::int32_t fScanCount = 0;
  std::uint32_t fLampOnTime = 0;  // ticks of 1/60 s; 0: none
  CURRENT_LAMP fCurrentLamp = kLampNone;
  ScanThreadMac fScanThread;
  std::unique_ptr<CScanAttrib> fScanAttrib;
  std::unique_ptr<CKembraLog> fLog;
};
