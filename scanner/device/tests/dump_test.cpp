// The driver record dumps: each record, filled with values that all
// differ, gives its text; a lamp value without a name, a geometry with an
// empty or overfull resolution list, scan options 0; nothing without the
// dump kind in the level.
#include <gtest/gtest.h>

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/KembraTypes.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/device/log/KembraLog.h"
#include "scanner/device/tests/LogFixture.h"

#include <filesystem>
#include <functional>
#include <string>

namespace {

using orv_scandevice_test::kMainBanner;
using DumpTest = orv_scandevice_test::LogFixture;

struct Row {
  const char* what;
  std::function<void(CKembraLog&)> dump;
  std::string text;
};

SCANNER_PARAMETERS Parameters(std::uint32_t mode, std::uint32_t options, std::uint16_t grey,
                              std::uint16_t method) {
  SCANNER_PARAMETERS p{};
  p.PixelLeft = 1;
  p.PixelTop = 2;
  p.PixelWidth = 3;
  p.PixelLength = 4;
  p.ScanMode = mode;
  p.ScanOptions = options;
  p.BitsPerChannel = 16;
  p.XResolution = 300;
  p.YResolution = 600;
  p.GreyChannel = grey;
  p.ScanMethod = method;
  return p;
}

std::string ParametersText(const char* mode, const char* options, const char* grey,
                           const char* method) {
  return std::string(
             " << SCANNER PARAMETERS >>> \nPixelLeft = 1\nPixelTop = 2\nPixelWidth = 3\n"
             "PixelLength = 4\nScan Mode = ") +
         mode + "\nScan Options = " + options +
         "\nBits Per Channel = 16\nX Resolution = 300\nY Resolution = 600\nGrey Channel = " + grey +
         "\nScan Method = " + method + "\n";
}

_GEOM_CONTROL Geometry(std::int32_t pairs) {
  _GEOM_CONTROL g{};
  g.originX = 1;
  g.originY = 2;
  g.extentX = 3;
  g.extentY = 4;
  g.maxExtentX = 5;
  g.maxExtentY = 6;
  g.width = 7;
  g.height = 8;
  g.resX = 9;
  g.resY = 10;
  g.minResX = 11;
  g.maxResX = 12;
  g.minResY = 13;
  g.maxResY = 14;
  g.mirrorX = 15;
  g.canScaleAboveOptical = 1;
  g.xResListSize = pairs;
  g.yResListSize = pairs;
  for (int i = 0; i < _GEOM_CONTROL::kResListPlaces; ++i) {
    g.xResList[i] = 100 + i;
    g.yResList[i] = 200 + i;
  }
  return g;
}

const char kGeometryHead[] =
    " <<< GEOM_CONTROL >>> \noriginX = 1\noriginY = 2\nextentX = 3\nextentY = 4\nwidth = 7\n"
    "height = 8\nresX = 9\nresY = 10\nminResX = 11\nminResY = 13\nmirrorX = 15\n"
    "can scale above optical = TRUE\n";

std::string ListText(const char* label, int size, int shown, int first) {
  std::string text = std::string(label) + std::to_string(size);
  for (int i = 0; i < shown; ++i) text += std::to_string(first + i) + ", ";
  return text + "\n";
}

const Row kRows[] = {
    {"scanner parameters",
     [](CKembraLog& log) {
       log.LogStruct(
           Parameters(T_COLOR, 1 | 2 | 4 | 8 | 16 | 32, T_GREY_NTSC, T_METHOD_XPA_NEGATIVE),
           kLogMessage);
     },
     ParametersText("COLOR", "PREVIEW | Pixel Coordinates| QUALITY | BW_DITHER| IR| DEWARP",
                    "NTSC ", "XPA Negative")},
    {"scanner parameters, other names",
     [](CKembraLog& log) {
       log.LogStruct(Parameters(T_COLOR_T5R_RAW, 1 | 8 | 16, T_GREY_SENSOR, T_METHOD_ADF),
                     kLogMessage);
     },
     ParametersText("COLOR_T5R_RAW", "PREVIEW | BW_DITHER| IR", "Grey CCD ", "ADF")},
    {"scanner parameters, unknown values and no options",
     [](CKembraLog& log) { log.LogStruct(Parameters(3, 0, 0x20, 4), kLogMessage); },
     ParametersText("unknown type: 0x3", "", "unknown type: 0x20", "unknown type: 0x4")},
    {"lamp", [](CKembraLog& log) { log.LogType(kLampXPA, kLogMessage); },
     "Current Lamp = XPA Lamp\n"},
    {"lamp none", [](CKembraLog& log) { log.LogType(kLampNone, kLogMessage); },
     "Current Lamp = none\n"},
    {"lamp without a name",
     [](CKembraLog& log) { log.LogType(static_cast<CURRENT_LAMP>(3), kLogMessage); },
     "Current Lamp = \n"},
    {"compression writes nothing",
     [](CKembraLog& log) {
       log.LogType(kCompressJPG, kLogMessage);
       log.LogType(static_cast<COMPRESSION_LONGEVITY>(1), kLogMessage);
     },
     ""},
    {"geometry", [](CKembraLog& log) { log.LogKembraStruct(Geometry(3), kLogMessage); },
     kGeometryHead + ListText("X resolution list size = ", 3, 3, 100) +
         ListText("Y resolution list size = ", 3, 3, 200)},
    {"geometry, empty lists",
     [](CKembraLog& log) { log.LogKembraStruct(Geometry(0), kLogMessage); },
     kGeometryHead + ListText("X resolution list size = ", 0, 0, 100) +
         ListText("Y resolution list size = ", 0, 0, 200)},
    {"geometry, a size past the places",
     [](CKembraLog& log) { log.LogKembraStruct(Geometry(40), kLogMessage); },
     kGeometryHead + ListText("X resolution list size = ", 40, 25, 100) +
         ListText("Y resolution list size = ", 40, 25, 200)},
    {"scan properties",
     [](CKembraLog& log) {
       log.LogKembraStruct(_SCAN_PROPS_4{1, 2, 3, 4, 5, 6, 700, 800, 9, 10, 11}, kLogMessage);
     },
     " <<< SCAN_PROPS_4 >>> \nlowResPreview = 1\nuseXPA = 2\nuseADF = 3\nphotoNegative = 4\n"
     "deepPixel = 5\nduplex = 6\nXPATemplate = 700\nXPATemplateType = 800\nuseHW_DS = 9\n"
     "use6Color = 10\nuseGreySensor = 11\n"},
    {"sharpen and smooth",
     [](CKembraLog& log) {
       log.LogKembraStruct(_SHARP_SMOOTH_COEFFS{1, 2, 3, 4, 5, 6, 7, 8, 0}, "FB SHARP", -1, 99,
                           kLogMessage);
     },
     " <<< FB SHARP >>> min val = -1, max val = 99\ninitialized = TRUE\nsharpenStrength0 = 2\n"
     "sharpenStrength1 = 3\nsharpenStrength2 = 4\nsharpenStrength3 = 5\nsharpenStrength4 = 6\n"
     "smoothingLimit = 7\nsmoothingMin = 8\nscannerLacksBWSharpening = FALSE\n"},
    {"sharpen and smooth 2",
     [](CKembraLog& log) {
       log.LogKembraStruct(_SHARP_SMOOTH_COEFFS_2{1, 0, 1, 1.5, 2.5, 3.5, 4.5, 5.5, 6.25, 7.25,
                                                  8.25, 9.25, 10.25, 11.5, 12.5, 13.5, 14.5, 1},
                           "SS2", 0, 20, kLogMessage);
     },
     " <<< SS2 >>> min val = 0, max val = 20\ninitialized = TRUE\nuseBiselSmooth = FALSE\n"
     "useBiselSharp = TRUE\nbiselSharpenStrength0 = 1.5\nbiselSharpenStrength1 = 2.5\n"
     "biselSharpenStrength2 = 3.5\nbiselSharpenStrength3 = 4.5\nbiselSharpenStrength4 = 5.5\n"
     "biselSharpenNoise0 = 6.25\nbiselSharpenNoise1 = 7.25\nbiselSharpenNoise2 = 8.25\n"
     "biselSharpenNoise3 = 9.25\nbiselSharpenNoise4 = 10.25\nbiselSmoothNoise = 11.5\n"
     "biselSmoothSmooth = 12.5\nbiselSharpSmooth = 13.5\nbiselSharpClip = 14.5\n"},
    {"dark tuning 2",
     [](CKembraLog& log) {
       log.LogKembraStruct(_DARK_TUNING_COEFFS_2{1, 2, 3, 4, 5, 6, 7, 8, 9, 10.0, 11, 12, 13, 14},
                           "DARK", 1, 2, kLogMessage);
     },
     " <<< DARK >>> min val = 1, max val = 2\ninitialized = TRUE\nprintLinearizeBreakPoint = 2\n"
     "printLinearizeSmoothingRange = 3\nprintMatrixBreakPoint = 4\nprintMatrixSmoothingRange = 5\n"
     "slideLinearizeBreakPoint = 6\nslideLinearizeSmoothingRange = 7\nslideMatrixBreakPoint = 8\n"
     "slideMatrixSmoothingRange = 9\nmaxFlatbedExposureSlope = 10\nadfLinearizeBreakPoint = 11\n"
     "adfLinearizeSmoothingRange = 12\nadfMatrixBreakPoint = 13\nadfMatrixSmoothingRange = 14\n"},
    {"dark values fix",
     [](CKembraLog& log) {
       log.LogKembraStruct(_DARK_VALUES_FIX{0, 1.25, 2.25, 3.25, 4.25, 5, 1}, "DVF", 3, 4,
                           kLogMessage);
     },
     " <<< DVF >>> min val = 3, max val = 4\ninitialized = FALSE\nuseFixAlgorithm = TRUE\n"
     "darkAchromMidpointDensity = 1.25\ndarkAchromSlope = 2.25\nselDPMaxDensity = 3.25\n"
     "selDPRadius = 4.25\nselDPFlare = 5\n"},
    {"defaults",
     [](CKembraLog& log) {
       log.LogKembraStruct(_DEFAULTS{1, 200, 400, 0, 1, 3, 250, 20, 0, 1, 230, 240}, "DEFAULTS", 5,
                           6, kLogMessage);
     },
     " <<< DEFAULTS >>> min val = 5, max val = 6\ninitialized = TRUE\n"
     "defaultPhotoResolution = 200\ndefaultXPAResolution = 400\nnegativeCapable = FALSE\n"
     "XPAneedsAutoMirror = TRUE\ngrayChannel = 3\ndefaultHighlight = 250\ndefaultShadowADF = 20\n"
     "scannerGammaFixed = FALSE\nenhancedColorByDefault = TRUE\nlidColor = 230\nadfLidColor = "
     "240\n"},
    {"enhanced defaults",
     [](CKembraLog& log) {
       log.LogKembraStruct(_ENHANCED_DEFAULTS{1, 0, 90, 80, 70, 150, 1.125, 2.125}, "ENH", 7, 8,
                           kLogMessage);
     },
     " <<< ENH >>> min val = 7, max val = 8\ninitialized = TRUE\nuseNextGenPipeline = FALSE\n"
     "defaultReflectiveScale = 90\ndefaultXPAScale = 80\ndefaultADFScale = 70\n"
     "defaultADFResolution = 150\ngainHeadroomPrints = 1.125\ngainHeadroomSlides = 2.125\n"},
    {"colour coefficients",
     [](CKembraLog& log) {
       log.LogKembraStruct(
           _COLOR_COEFFS_FIX{1, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 0.069, 0}, "FB COLOR",
           -0.5, 9.75, kLogMessage);
     },
     " <<< FB COLOR >>> min val = -0.5, max val = 9.75\ninitialized = TRUE\n"
     "useFixedAlgorithm = FALSE\nredOffset = 0.5\ngreenOffset = 1.5\nblueOffset = 2.5\n"
     "redSlope = 3.5\ngreenSlope = 4.5\nblueSlope = 5.5\nredGamma = 6.5\ngreenGamma = 7.5\n"
     "blueGamma = 8.5\nnegDensityStepSize = 0.069\n"},
    {"grey matrix",
     [](CKembraLog& log) {
       log.LogKembraStruct(_GRAY_MATRIX_COEFFS{1, {0.25, 0.5, 0.75}, 1.25, 1.5, 1.75}, "GRAY", 0.0,
                           2.5, kLogMessage);
     },
     " <<< GRAY >>> min val = 0, max val = 2.5\ninitialized = TRUE\nmatrix[3] = 0.25, 0.5, 0.75\n"
     "offset = 1.25\nslope = 1.5\ngamma = 1.75\n"},
    {"soften centre",
     [](CKembraLog& log) {
       log.LogKembraStruct(_SOFTEN_CENTER_COEFFS{1, 2, 3, 4, 5, 6}, "SOFT", 9, 10, kLogMessage);
     },
     " <<< SOFT >>> min val = 9, max val = 10\ninitialized = TRUE\nredStrength = 2\n"
     "greenStrength = 3\nblueStrength = 4\nskipPixRight = 6\nskipPixLeft = 5\n"},
    {"selection area",
     [](CKembraLog& log) {
       log.LogKembraStruct(_SELECTION_AREA{1, 2, 3, 4}, "SEL", 11, 12, kLogMessage);
     },
     " <<< SEL >>> min val = 11, max val = 12\n\ntop = 1, left = 2, bottom = 3, right = 4\n"},
    {"JPEG quality",
     [](CKembraLog& log) {
       log.LogKembraStruct(_JPEG_QFACTOR{300, 1, 85}, 2, "JPEG_QFACTOR_24", kLogMessage);
       log.LogKembraStruct(_JPEG_QFACTOR{600, 0, 75}, 3, "JPEG_QFACTOR_24", kLogMessage);
     },
     " JPEG_QFACTOR_24 2: iResolution = 300, bUseJpeg = TRUE, iJpegQFactor = 85\n"
     " JPEG_QFACTOR_24 3: iResolution = 600, bUseJpeg = FALSE, iJpegQFactor = 75\n"},
    {"exclusion area",
     [](CKembraLog& log) {
       log.LogKembraStruct(_EXCLUSION_AREAS{1, 2, 3, 4, 5}, 6, kLogMessage);
     },
     " EXCLUSION_AREA 6: usage = 1, top = 2, left = 3, bottom = 4, right = 5\n"},
    {"destreak",
     [](CKembraLog& log) {
       log.LogKembraStruct(_DESTREAK_COEFFS{1, 2, 3, 4, 5}, 6, kLogMessage);
     },
     " DESTREAK_COEFFS 6: minResolution = 1, deechoChannel = 2, destreakChannel = 3, "
     "maxNeighborhoodDiff = 4, maxPixelValue = 5\n"},
    {"dust and scratch",
     [](CKembraLog& log) {
       log.LogKembraStruct(_DUSTNSCRATCH_COEFFS{1, 2, 3, 4}, 5, kLogMessage);
     },
     " DUSTNSCRATCH_COEFFS 5: minResolution = 1, kernelSize = 2, volume = 3, t1 = 4\n"},
    {"hardware dust and scratch",
     [](CKembraLog& log) {
       log.LogKembraStruct(_HW_DUSTNSCRATCH_COEFFS{1, 2, 3.5, 4.5}, 5, kLogMessage);
     },
     " HW_DUSTNSCRATCH_COEFFS 5: minResolution = 1, kernelSize = 2, IRdevThreshT1 = 3.5, "
     "IRdevThreshT2 = 4.5\n"},
    {"caption and text",
     [](CKembraLog& log) { log.LogKembraStruct("RCF", "line one", kLogMessage); },
     " <<< RCF >>> \nline one\n"},
    {"image type",
     [](CKembraLog& log) {
       log.LogKembraStruct(_IMAGE_TYPE{kColorChannelGreyGreen, 8, 128}, kLogMessage);
     },
     " IMAGE_INFO \nbitsPerChannel = 8\nditherThreshold = 128\n"
     "colorChannel = Grey (using GREEN channel)\n"},
    {"image type, unknown channel",
     [](CKembraLog& log) {
       log.LogKembraStruct(_IMAGE_TYPE{1, 16, 0}, kLogMessage);
     },
     " IMAGE_INFO \nbitsPerChannel = 16\nditherThreshold = 0\ncolorChannel = unknown type\n"},
};

TEST_F(DumpTest, EachRecordGivesItsText) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(DefaultLog());
    Reset();
    Settings(1, 0x90000052, 1);
    {
      CKembraLog log;
      row.dump(log);
    }
    EXPECT_EQ(Read(DefaultLog()), row.text.empty() ? "" : kMainBanner + row.text);
  }
}

TEST_F(DumpTest, DumpsNeedTheirKindInTheLevel) {
  Settings(1, 0x90000042, 1);
  CKembraLog log;
  log.LogKembraStruct(_EXCLUSION_AREAS{1, 2, 3, 4, 5}, 6, kLogMessage);
  log.LogStruct(Parameters(T_BW, 0, T_GREY_RED, T_METHOD_FLATBED), kLogMessage);
  EXPECT_EQ(Read(DefaultLog()), "");
}

}  // namespace
