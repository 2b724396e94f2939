// The pixel formats of the model: the job's printer data format, the set
// of formats the model's nodes name, and the black-extraction and K-channel
// questions that depend on the job's format.
//
// A pixel-format number the raster format factory cannot make, read from
// the general node, throws AOrvNotFoundException naming the node and the
// number; a colour-mode number it cannot make falls back to the general one.

#include <string>

#include "driver/model/APrinterInformation.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/ASharedObject.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

AAttributePath Path(CFStringRef first, CFStringRef second) {
  AAttributePath path(first);
  path += second;
  return path;
}

// The label of a colour mode's own from-converter node, or null.
const char* ColorModeLabel(std::int32_t mode) {
  static const char* const kLabels[] = {"Vantile_III", "ColorSync", "Grayscale", "Black_and_White"};
  return mode >= 0 && mode < 4 ? kLabels[mode] : nullptr;
}

IRasterFormat* MakeFormat(std::int32_t pixelFormat) {
  return ARasterFormatFactory::Instance().CreateRasterFormatWithPixelFormat(
      static_cast<std::uint32_t>(pixelFormat));
}

}  // namespace

// Formats of 16 bits per component become 32-bit RGBX unless the Tarnwick
// renderer, which takes them, is active.
static IRasterFormat* ReplaceWideFormat(IRasterFormat* format, bool tarnwick) {
  if (format && format->GetColorBitsPerComponent() == 16 && !tarnwick) {
    format->Release();
    format = MakeFormat(kPixelFormatRGBX32);
  }
  return format;
}

IRasterFormat* APrinterInformation::GetOrvDataFormatForJob() const {
  const AAttribute* node = GetMediaTypeResolutionAttribForJob();
  const bool grayscaleAllowed = CanRequestGrayscale();
  const std::int32_t mode = JobServer("GetOrvDataFormatForJob").GetColorMode();
  const char* label = ColorModeLabel(mode);
  if (grayscaleAllowed && label) {
    IRasterFormat* format = nullptr;
    try {
      AOrvString component(PrinterInfoDefs::kFromConverterAttr);
      component += "-";
      component += label;
      AAttributePath path(component);
      path += PrinterInfoDefs::kDataFormatAttr;
      format = MakeFormat(node->GetIntegerValForChild(path));
      format = ReplaceWideFormat(format, TarnwickIsActive());
      if (format) return format;
    } catch (...) {
      if (format) format->Release();
    }
  }
  const std::int32_t pixelFormat = node->GetIntegerValForChild(
      Path(PrinterInfoDefs::kFromConverterAttr, PrinterInfoDefs::kDataFormatAttr));
  IRasterFormat* format = ReplaceWideFormat(MakeFormat(pixelFormat), TarnwickIsActive());
  if (!format) {
    throw AOrvNotFoundException(
        std::string("APrinterInformation::GetOrvDataFormatForJob: no raster format for pixel "
                    "format ") +
        std::to_string(pixelFormat) + " of node " + node->GetName().GetCString());
  }
  return format;
}

bool APrinterInformation::CanRequestGrayscale() const { return true; }

std::set<IRasterFormat*> APrinterInformation::CreateSupportedPixelFormats() const {
  std::set<IRasterFormat*> result;
  const AAttributePath general =
      Path(PrinterInfoDefs::kFromConverterAttr, PrinterInfoDefs::kDataFormatAttr);
  try {
    for (const ASettingValueResource& paperType : GetPaperTypes().values) {
      AOrvString code = paperType.ToCodeString();
      for (const ASettingValueResource& quality : GetPrintQualitiesForPaperType(code).values) {
        const PrintQualityMode mode =
            static_cast<PrintQualityMode>(OrvSettingValue::ValueToInt(quality));
        const long mediaType = GetPCLMediaType(code, static_cast<InstalledPensType>(-1));
        AAttributePath path =
            GetMediaTypeResolutionPath(mode, mediaType, static_cast<InstalledPensType>(-1));
        if (!ModelNode().RelativeChildExists(path, true)) continue;
        const AAttribute* node = ModelNode().GetRelativeChild(path, true);
        IRasterFormat* format = MakeFormat(node->GetIntegerValForChild(general));
        if (!format) continue;
        if (!result.insert(format).second) format->Release();
      }
    }
  } catch (...) {
    for (IRasterFormat* format : result) format->Release();
    throw;
  }
  return result;
}

bool APrinterInformation::ModelRequiresBlackExtractionForJob() const {
  ASharedObjectPtr<IRasterFormat> format(GetOrvDataFormatForJob());
  if (format->RequiresBlackExtraction()) return false;
  return GetMediaTypeResolutionAttribForJob()->GetChildBooleanVal(
      AAttributePath(PrinterInfoDefs::kBlackExtractionAttr), false);
}

bool APrinterInformation::ModelRequiresReducingKChannelForJob() const {
  ASharedObjectPtr<IRasterFormat> format(GetOrvDataFormatForJob());
  if (format->RequiresReducingKChannel()) return false;
  return GetMediaTypeResolutionAttribForJob()->GetChildBooleanVal(
      AAttributePath(PrinterInfoDefs::kReduceKChannelAttr), false);
}
