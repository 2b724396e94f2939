/*
 * Turns driver records into labelled text, one log record per call. Each function hands Dump a
 * lambda that writes the fields; Dump asks the log for a stream, runs the lambda on a DumpWriter
 * and releases the stream, which sends the text out. With the flags disabled the lambda never
 * runs, so no text is built. Dumps start at the left margin whatever the call depth, since none of
 * them asks for Indentation.
 */
#include "scanner/device/log/KembraLog.h"

#include "scanner/device/log/DumpText.h"

#include <algorithm>
#include <ostream>
#include <sstream>

using orv::scandevice::DumpWriter;

namespace {

// Asks for the dump's stream, writes it with `write` and releases it.
template <typename Write>
void Dump(CLog& log, DWORD flags, Write write) {
  std::ostringstream* s = log.GetOutputStream(flags | kLogDump);
  // Null means these flags are not enabled; there is then nothing to release either.
  if (s == nullptr) return;
  // The writer holds only a reference to the stream, so it must not be used after the release
  // below, which may destroy the stream.
  DumpWriter out(*s);
  write(out);
  log.ReleaseOutputStream(s);
}

// Both limits share one template type, so a caller passes two ints or two doubles; mixing them
// does not compile. The limits are only printed, and no field is compared with them. A null
// caption is replaced because a null character pointer must not be streamed. Caption "FB sharpen"
// with 0 and 255 gives " <<< FB sharpen >>> min val = 0, max val = 255".
template <typename Limit>
void Header(DumpWriter& out, const char* caption, Limit min, Limit max) {
  out.Out() << " <<< " << (caption != nullptr ? caption : "") << " >>> min val = " << min
            << ", max val = " << max << '\n';
}

// The size is printed as stored, even when it is out of range, so a bad count stays visible in the
// log.
void ResList(DumpWriter& out, const char* label, std::int32_t size, const std::int32_t* list) {
  out.Out() << label << size;
  // Keeps the loop inside the fixed array: size -1 prints no entries, and a size above
  // kResListPlaces prints kResListPlaces of them.
  const int n = std::clamp<std::int32_t>(size, 0, _GEOM_CONTROL::kResListPlaces);
  for (int i = 0; i < n; ++i) out.Out() << list[i] << ", ";
  out.Out() << '\n';
}

}  // namespace

void CKembraLog::LogKembraStruct(const _SHARP_SMOOTH_COEFFS& r, const char* caption, int min,
                                 int max, DWORD flags) {
  // Capturing by reference is sound here and in the other dumps, because Dump runs the lambda
  // before it returns and does not keep it.
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    // Each call returns the writer, so the lines come out in the order of the chain. Flag prints
    // any nonzero byte as TRUE, so a stored 2 cannot be told from a 1; use Line where the exact
    // value matters.
    out.Flag("initialized = ", r.initialized)
        .Line("sharpenStrength0 = ", r.sharpenStrength0)
        .Line("sharpenStrength1 = ", r.sharpenStrength1)
        .Line("sharpenStrength2 = ", r.sharpenStrength2)
        .Line("sharpenStrength3 = ", r.sharpenStrength3)
        .Line("sharpenStrength4 = ", r.sharpenStrength4)
        .Line("smoothingLimit = ", r.smoothingLimit)
        .Line("smoothingMin = ", r.smoothingMin)
        .Flag("scannerLacksBWSharpening = ", r.scannerLacksBWSharpening);
  });
}

// The bisel numbers are written whatever useBiselSmooth and useBiselSharp hold, so read those two
// lines before the values below them.
void CKembraLog::LogKembraStruct(const _SHARP_SMOOTH_COEFFS_2& r, const char* caption, int min,
                                 int max, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Flag("useBiselSmooth = ", r.useBiselSmooth)
        .Flag("useBiselSharp = ", r.useBiselSharp)
        .Line("biselSharpenStrength0 = ", r.biselSharpenStrength0)
        .Line("biselSharpenStrength1 = ", r.biselSharpenStrength1)
        .Line("biselSharpenStrength2 = ", r.biselSharpenStrength2)
        .Line("biselSharpenStrength3 = ", r.biselSharpenStrength3)
        .Line("biselSharpenStrength4 = ", r.biselSharpenStrength4)
        .Line("biselSharpenNoise0 = ", r.biselSharpenNoise0)
        .Line("biselSharpenNoise1 = ", r.biselSharpenNoise1)
        .Line("biselSharpenNoise2 = ", r.biselSharpenNoise2)
        .Line("biselSharpenNoise3 = ", r.biselSharpenNoise3)
        .Line("biselSharpenNoise4 = ", r.biselSharpenNoise4)
        .Line("biselSmoothNoise = ", r.biselSmoothNoise)
        .Line("biselSmoothSmooth = ", r.biselSmoothSmooth)
        .Line("biselSharpSmooth = ", r.biselSharpSmooth)
        .Line("biselSharpClip = ", r.biselSharpClip);
  });
}

// The lines run print, slide, ADF, each group with linearize before matrix and each break point
// before its smoothing range; maxFlatbedExposureSlope stands alone between the slide and ADF
// groups. As in every dump here, the fields are listed by hand: one added to the record stays out
// of the log until it gets a line.
void CKembraLog::LogKembraStruct(const _DARK_TUNING_COEFFS_2& r, const char* caption, int min,
                                 int max, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Line("printLinearizeBreakPoint = ", r.printLinearizeBreakPoint)
        .Line("printLinearizeSmoothingRange = ", r.printLinearizeSmoothingRange)
        .Line("printMatrixBreakPoint = ", r.printMatrixBreakPoint)
        .Line("printMatrixSmoothingRange = ", r.printMatrixSmoothingRange)
        .Line("slideLinearizeBreakPoint = ", r.slideLinearizeBreakPoint)
        .Line("slideLinearizeSmoothingRange = ", r.slideLinearizeSmoothingRange)
        .Line("slideMatrixBreakPoint = ", r.slideMatrixBreakPoint)
        .Line("slideMatrixSmoothingRange = ", r.slideMatrixSmoothingRange)
        .Line("maxFlatbedExposureSlope = ", r.maxFlatbedExposureSlope)
        .Line("adfLinearizeBreakPoint = ", r.adfLinearizeBreakPoint)
        .Line("adfLinearizeSmoothingRange = ", r.adfLinearizeSmoothingRange)
        .Line("adfMatrixBreakPoint = ", r.adfMatrixBreakPoint)
        .Line("adfMatrixSmoothingRange = ", r.adfMatrixSmoothingRange);
  });
}

// The density, slope and selDP values are written even when useFixAlgorithm is FALSE.
void CKembraLog::LogKembraStruct(const _DARK_VALUES_FIX& r, const char* caption, int min, int max,
                                 DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Flag("useFixAlgorithm = ", r.useFixAlgorithm)
        .Line("darkAchromMidpointDensity = ", r.darkAchromMidpointDensity)
        .Line("darkAchromSlope = ", r.darkAchromSlope)
        .Line("selDPMaxDensity = ", r.selDPMaxDensity)
        .Line("selDPRadius = ", r.selDPRadius)
        .Line("selDPFlare = ", r.selDPFlare);
  });
}

// grayChannel and the two lid colors go out as stored, without a name; only the _IMAGE_TYPE dump
// translates its channel into words.
void CKembraLog::LogKembraStruct(const _DEFAULTS& r, const char* caption, int min, int max,
                                 DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Line("defaultPhotoResolution = ", r.defaultPhotoResolution)
        .Line("defaultXPAResolution = ", r.defaultXPAResolution)
        .Flag("negativeCapable = ", r.negativeCapable)
        .Flag("XPAneedsAutoMirror = ", r.XPAneedsAutoMirror)
        .Line("grayChannel = ", r.grayChannel)
        .Line("defaultHighlight = ", r.defaultHighlight)
        .Line("defaultShadowADF = ", r.defaultShadowADF)
        .Flag("scannerGammaFixed = ", r.scannerGammaFixed)
        .Flag("enhancedColorByDefault = ", r.enhancedColorByDefault)
        .Line("lidColor = ", r.lidColor)
        .Line("adfLidColor = ", r.adfLidColor);
  });
}

// One pair of limits heads a record that mixes scales, resolutions and headrooms, so the header
// does not say which field the limits belong to.
void CKembraLog::LogKembraStruct(const _ENHANCED_DEFAULTS& r, const char* caption, int min, int max,
                                 DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Flag("useNextGenPipeline = ", r.useNextGenPipeline)
        .Line("defaultReflectiveScale = ", r.defaultReflectiveScale)
        .Line("defaultXPAScale = ", r.defaultXPAScale)
        .Line("defaultADFScale = ", r.defaultADFScale)
        .Line("defaultADFResolution = ", r.defaultADFResolution)
        .Line("gainHeadroomPrints = ", r.gainHeadroomPrints)
        .Line("gainHeadroomSlides = ", r.gainHeadroomSlides);
  });
}

// The limits are doubles, so integer arguments convert and 255 still prints as "255". The stream
// is new for each dump and keeps the default precision of six significant digits: a floating value
// of 1.2345678 shows as 1.23457.
void CKembraLog::LogKembraStruct(const _COLOR_COEFFS_FIX& r, const char* caption, double min,
                                 double max, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Flag("useFixedAlgorithm = ", r.useFixedAlgorithm)
        .Line("redOffset = ", r.redOffset)
        .Line("greenOffset = ", r.greenOffset)
        .Line("blueOffset = ", r.blueOffset)
        .Line("redSlope = ", r.redSlope)
        .Line("greenSlope = ", r.greenSlope)
        .Line("blueSlope = ", r.blueSlope)
        .Line("redGamma = ", r.redGamma)
        .Line("greenGamma = ", r.greenGamma)
        .Line("blueGamma = ", r.blueGamma)
        .Line("negDensityStepSize = ", r.negDensityStepSize);
  });
}

void CKembraLog::LogKembraStruct(const _GRAY_MATRIX_COEFFS& r, const char* caption, double min,
                                 double max, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized);
    // Goes through Out() because Line ends the line after one value. Out() also bypasses the
    // one-byte overload of Line: a std::uint8_t streamed this way would appear as a character, so
    // cast such a field before adding it to a line like this.
    out.Out() << "matrix[3] = " << r.matrix[0] << ", " << r.matrix[1] << ", " << r.matrix[2]
              << '\n';
    out.Line("offset = ", r.offset).Line("slope = ", r.slope).Line("gamma = ", r.gamma);
  });
}

// skipPixRight comes before skipPixLeft, so go by the labels and not by position.
void CKembraLog::LogKembraStruct(const _SOFTEN_CENTER_COEFFS& r, const char* caption, int min,
                                 int max, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    out.Flag("initialized = ", r.initialized)
        .Line("redStrength = ", r.redStrength)
        .Line("greenStrength = ", r.greenStrength)
        .Line("blueStrength = ", r.blueStrength)
        .Line("skipPixRight = ", r.skipPixRight)
        .Line("skipPixLeft = ", r.skipPixLeft);
  });
}

void CKembraLog::LogKembraStruct(const _SELECTION_AREA& r, const char* caption, int min, int max,
                                 DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    Header(out, caption, min, max);
    // Header has already ended its line, so the leading newline leaves one blank line before the
    // edges. They come as top, left, bottom, right, with the vertical edge first in each pair.
    out.Out() << "\ntop = " << r.top << ", left = " << r.left << ", bottom = " << r.bottom
              << ", right = " << r.right << '\n';
  });
}

// This form has no caption or limits; the record's name is fixed in the text, so two geometries in
// one log can be told apart only by what is logged around them.
void CKembraLog::LogKembraStruct(const _GEOM_CONTROL& r, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " <<< GEOM_CONTROL >>> \n";
    // mirrorX goes through Line and shows its stored value, while canScaleAboveOptical is reduced
    // to TRUE or FALSE.
    out.Line("originX = ", r.originX)
        .Line("originY = ", r.originY)
        .Line("extentX = ", r.extentX)
        .Line("extentY = ", r.extentY)
        .Line("width = ", r.width)
        .Line("height = ", r.height)
        .Line("resX = ", r.resX)
        .Line("resY = ", r.resY)
        .Line("minResX = ", r.minResX)
        .Line("minResY = ", r.minResY)
        .Line("mirrorX = ", r.mirrorX)
        .Flag("can scale above optical = ", r.canScaleAboveOptical);
    // Each count must be passed with its own array, since ResList relies on the count to know how
    // many places are filled.
    ResList(out, "X resolution list size = ", r.xResListSize, r.xResList);
    ResList(out, "Y resolution list size = ", r.yResListSize, r.yResList);
  });
}

// Fields that read like switches, such as useADF or duplex, go through Line and not Flag, so the
// log shows "duplex = 1" and a value other than 0 or 1 remains visible.
void CKembraLog::LogKembraStruct(const _SCAN_PROPS_4& r, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " <<< SCAN_PROPS_4 >>> \n";
    out.Line("lowResPreview = ", r.lowResPreview)
        .Line("useXPA = ", r.useXPA)
        .Line("useADF = ", r.useADF)
        .Line("photoNegative = ", r.photoNegative)
        .Line("deepPixel = ", r.deepPixel)
        .Line("duplex = ", r.duplex)
        .Line("XPATemplate = ", r.XPATemplate)
        .Line("XPATemplateType = ", r.XPATemplateType)
        .Line("useHW_DS = ", r.useHW_DS)
        .Line("use6Color = ", r.use6Color)
        .Line("useGreySensor = ", r.useGreySensor);
  });
}

void CKembraLog::LogKembraStruct(const _IMAGE_TYPE& r, DWORD flags) {
  // This text stays for a channel value that no case below names. The number itself is not logged,
  // so a new channel needs its own case to be recognizable.
  const char* channel = "unknown type";
  switch (r.colorChannel) {
    case kColorChannelRGB:
      channel = "RGB";
      break;
    case kColorChannelGreyRed:
      channel = "Grey (using RED channel)";
      break;
    case kColorChannelGreyGreen:
      channel = "Grey (using GREEN channel)";
      break;
    case kColorChannelGreyBlue:
      channel = "Grey (using BLUE channel)";
      break;
    case kColorChannelGrey:
      channel = "GREY";
      break;
    case kColorChannelRGBi:
      channel = "RGBi";
      break;
    case kColorChannelGreyi:
      channel = "GREYi";
      break;
    default:
      break;
  }
  // The name is chosen before the flags are tested, which costs only a pointer assignment; each
  // name is a literal and outlives the lambda.
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " IMAGE_INFO \n";
    out.Line("bitsPerChannel = ", r.bitsPerChannel)
        .Line("ditherThreshold = ", r.ditherThreshold)
        .Line("colorChannel = ", channel);
  });
}

// `entry` is a number supplied by the caller and only printed; it indexes nothing. Caption "Q" and
// entry 2 give " Q 2: iResolution = 300, bUseJpeg = TRUE, iJpegQFactor = 10" for such a record.
// Each entry is a log record of its own, so output from other threads can come between the entries
// of a list.
void CKembraLog::LogKembraStruct(const _JPEG_QFACTOR& r, int entry, const char* caption,
                                 DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << ' ' << (caption != nullptr ? caption : "") << ' ' << entry
              << ": iResolution = " << r.iResolution
              << ", bUseJpeg = " << (r.bUseJpeg != 0 ? "TRUE" : "FALSE")
              << ", iJpegQFactor = " << r.iJpegQFactor << '\n';
  });
}

// The edges keep the order used for _SELECTION_AREA, which lets the two be compared by eye; usage
// is printed without a name.
void CKembraLog::LogKembraStruct(const _EXCLUSION_AREAS& r, int entry, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " EXCLUSION_AREA " << entry << ": usage = " << r.usage << ", top = " << r.top
              << ", left = " << r.left << ", bottom = " << r.bottom << ", right = " << r.right
              << '\n';
  });
}

// Both channel fields are printed as stored, with no translation into channel names.
void CKembraLog::LogKembraStruct(const _DESTREAK_COEFFS& r, int entry, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " DESTREAK_COEFFS " << entry << ": minResolution = " << r.minResolution
              << ", deechoChannel = " << r.deechoChannel
              << ", destreakChannel = " << r.destreakChannel
              << ", maxNeighborhoodDiff = " << r.maxNeighborhoodDiff
              << ", maxPixelValue = " << r.maxPixelValue << '\n';
  });
}

void CKembraLog::LogKembraStruct(const _DUSTNSCRATCH_COEFFS& r, int entry, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " DUSTNSCRATCH_COEFFS " << entry << ": minResolution = " << r.minResolution
              << ", kernelSize = " << r.kernelSize << ", volume = " << r.volume << ", t1 = " << r.t1
              << '\n';
  });
}

// Starts with the same two fields as the _DUSTNSCRATCH_COEFFS line. Searching a log for
// "DUSTNSCRATCH_COEFFS" finds both kinds; with the leading space included it finds only the other
// one.
void CKembraLog::LogKembraStruct(const _HW_DUSTNSCRATCH_COEFFS& r, int entry, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " HW_DUSTNSCRATCH_COEFFS " << entry << ": minResolution = " << r.minResolution
              << ", kernelSize = " << r.kernelSize << ", IRdevThreshT1 = " << r.IRdevThreshT1
              << ", IRdevThreshT2 = " << r.IRdevThreshT2 << '\n';
  });
}

// The text is copied as it is: line breaks inside it are kept and its lines are not indented. Null
// for either argument counts as empty, so the caption line is written even without a text.
void CKembraLog::LogKembraStruct(const char* caption, const char* text, DWORD flags) {
  Dump(*this, flags, [&](DumpWriter& out) {
    out.Out() << " <<< " << (caption != nullptr ? caption : "") << " >>> \n"
              << (text != nullptr ? text : "") << '\n';
  });
}

void CKembraLog::LogType(CURRENT_LAMP lamp, DWORD flags) {
  // The switch has no default, so a lamp value outside the three cases leaves this empty and the
  // line ends after "Current Lamp = ".
  const char* name = "";
  switch (lamp) {
    case kLampFlatbed:
      name = "Flatbed Lamp";
      break;
    case kLampXPA:
      name = "XPA Lamp";
      break;
    case kLampNone:
      name = "none";
      break;
  }
  Dump(*this, flags, [&](DumpWriter& out) { out.Line("Current Lamp = ", name); });
}
