#pragma once
// The scan attributes of a scanner model, as plain records in declaration
// order: flags are one byte (0 false), ints signed 32-bit, unsigneds
// unsigned 32-bit. A record with an `initialized` flag has it set once its
// loader has run, from the profile or from the built-in defaults. List
// getters hand over a block from NewPtr that the caller releases with
// DisposePtr. Standard headers alone.

#include <cstdint>

// Linear colour coefficients of one media kind.
struct _COLOR_COEFFS {
  std::uint8_t initialized;
  double redOffset, greenOffset, blueOffset;
  double redSlope, greenSlope, blueSlope;
  double redGamma, greenGamma, blueGamma;
  double negDensityStepSize;  // negatives only
};

// The same, and whether the fixed-algorithm section was found.
struct _COLOR_COEFFS_FIX : _COLOR_COEFFS {
  std::uint8_t useFixedAlgorithm;
};

struct _SHARP_SMOOTH_COEFFS {
  std::uint8_t initialized;
  std::int32_t sharpenStrength0, sharpenStrength1, sharpenStrength2, sharpenStrength3,
      sharpenStrength4;
  std::int32_t smoothingLimit;
  std::int32_t smoothingMin;
  std::uint8_t scannerLacksBWSharpening;
};

struct _SHARP_SMOOTH_COEFFS_2 {
  std::uint8_t initialized;
  std::uint8_t useBiselSmooth;
  std::uint8_t useBiselSharp;
  double biselSharpenStrength0, biselSharpenStrength1, biselSharpenStrength2, biselSharpenStrength3,
      biselSharpenStrength4;
  double biselSharpenNoise0, biselSharpenNoise1, biselSharpenNoise2, biselSharpenNoise3,
      biselSharpenNoise4;
  double biselSmoothNoise, biselSmoothSmooth, biselSharpSmooth, biselSharpClip;
  std::uint8_t biselSkipBWSharpening;  // flatbed only
};

struct _DARK_TUNING_COEFFS {
  std::uint8_t initialized;
  std::int32_t printLinearizeBreakPoint, printLinearizeSmoothingRange, printMatrixBreakPoint,
      printMatrixSmoothingRange;
  std::int32_t slideLinearizeBreakPoint, slideLinearizeSmoothingRange, slideMatrixBreakPoint,
      slideMatrixSmoothingRange;
  double maxFlatbedExposureSlope;  // a whole number
};

// The same, and the document feeder's.
struct _DARK_TUNING_COEFFS_2 : _DARK_TUNING_COEFFS {
  std::int32_t adfLinearizeBreakPoint, adfLinearizeSmoothingRange, adfMatrixBreakPoint,
      adfMatrixSmoothingRange;
};

struct _DARK_VALUES_FIX {
  std::uint8_t initialized;
  double darkAchromMidpointDensity;
  double darkAchromSlope;
  double selDPMaxDensity;
  double selDPRadius;
  std::int32_t selDPFlare;
  std::uint8_t useFixAlgorithm;
};

struct _DEFAULTS {
  std::uint8_t initialized;
  std::int32_t defaultPhotoResolution;
  std::int32_t defaultXPAResolution;
  std::uint8_t negativeCapable;
  std::uint8_t XPAneedsAutoMirror;
  std::int32_t grayChannel;
  std::int32_t defaultHighlight;
  std::int32_t defaultShadowADF;
  std::uint8_t scannerGammaFixed;
  std::uint8_t enhancedColorByDefault;
  std::int32_t lidColor;
  std::int32_t adfLidColor;
};

struct _ENHANCED_DEFAULTS {
  std::uint8_t initialized;
  std::uint8_t useNextGenPipeline;
  std::int32_t defaultReflectiveScale, defaultXPAScale, defaultADFScale;
  std::int32_t defaultADFResolution;
  double gainHeadroomPrints, gainHeadroomSlides;
};

// One area of the bed that image finding leaves out.
struct _EXCLUSION_AREAS {
  std::uint32_t usage;
  std::uint32_t top, left, bottom, right;
};

// One row of a JPEG quality table.
struct _JPEG_QFACTOR {
  std::uint32_t iResolution;
  std::uint32_t bUseJpeg;
  std::uint32_t iJpegQFactor;
};

struct _GRAY_MATRIX_COEFFS {
  std::uint8_t initialized;
  double matrix[3];  // weights of red, green, blue
  double offset, slope, gamma;
};

struct _SELECTION_AREA {
  std::uint32_t top, left, bottom, right;
};

struct _SOFTEN_CENTER_COEFFS {
  std::uint8_t initialized;
  std::int32_t redStrength, greenStrength, blueStrength;
  std::int32_t skipPixLeft, skipPixRight;
};

struct _DESTREAK_COEFFS {
  std::uint32_t minResolution;
  std::uint32_t deechoChannel, destreakChannel;
  std::uint32_t maxNeighborhoodDiff, maxPixelValue;
};

struct _DUSTNSCRATCH_COEFFS {
  std::uint32_t minResolution, kernelSize, volume, t1;
};

struct _HW_DUSTNSCRATCH_COEFFS {
  std::uint32_t minResolution, kernelSize;
  double IRdevThreshT1, IRdevThreshT2;
};
