#pragma once
// Loaders of two bundles the application does not contain
// (docs/scanner-plugins.md): the all-in-one finder "devicefinder.bundle"
// of the maker's plug-ins folder (CAiOZorlaDevice), and the image converter
// "OrvImageConvertor.bundle" of the application's built-in plug-ins folder
// (COrvImageConversion). Each loads its bundle when made and unloads its
// code when it goes; a missing bundle or function gives a fixed answer.
// Main thread only.

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"

#include <cstdint>

class CAiOZorlaDevice {
 public:
  CAiOZorlaDevice();
  virtual ~CAiOZorlaDevice();
  CAiOZorlaDevice(const CAiOZorlaDevice&) = delete;
  CAiOZorlaDevice& operator=(const CAiOZorlaDevice&) = delete;

  // The bundle `name` of the maker's plug-ins folder (caller owns), or null.
  static CFBundleRef LoadBundle(const char* name);
  bool LoadAiODiscoveryModule();
  // 1 and the record filled when an all-in-one device with a scanner is
  // found; 0 otherwise or without the plug-in.
  std::uint8_t GetAiOZorlaDevice(DeviceID* device);

 private:
  orv::cf::CFHolder<CFBundleRef> fBundle;
  GetAiOZorlaDeviceProc fFind = nullptr;
};

// The answer of every converter call without the plug-in or its function.
enum : std::int32_t { kNoConverterErr = -4993 };

class COrvImageConversion {
 public:
  explicit COrvImageConversion(std::uint32_t outputType);
  virtual ~COrvImageConversion();
  COrvImageConversion(const COrvImageConversion&) = delete;
  COrvImageConversion& operator=(const COrvImageConversion&) = delete;

  // The bundle `name` of the main bundle's built-in plug-ins folder (caller
  // owns), or null.
  static CFBundleRef LoadPrivateBundle(const char* name);
  bool Loaded() const { return bool(fBundle); }
  // The plug-in's result (0 success), kNoConverterErr without it.
  std::int32_t ConvertFileToFile(CFURLRef source, CFURLRef target);
  std::int32_t ConvertFileToSinglePDF(CFArrayRef sources, CFURLRef target);
  std::int32_t SetCompression(std::int16_t level);

 private:
  void LoadOrvImageConverLib();
  std::uint32_t fOutputType;
  orv::cf::CFHolder<CFBundleRef> fBundle;
  OrvConvertFileToFileProc fToFile = nullptr;
  OrvConvertFileToSinglePDFProc fToPdf = nullptr;
  OrvSetCompressionProc fSetCompression = nullptr;
};
