#pragma once
// Calvane: the halftoning framework.  A C API of opaque objects and native
// records: a halftone object turns contone bands (XRGB32 colour, optional
// 1-bit black) into bit planes of printer dyes by error diffusion.
//
// Calls keep this order: Create, StartJob, [SetResource], then for every
// page StartPage, Configure, any number of ProcessBand and SkipWhite,
// EndPage; then EndJob and Delete.  A call out of that order returns
// kTOrvStatusOutOfOrder and changes nothing.  The layout of pixels, bands
// and planes, the dye codes and the resource file are in docs/halftoning.md.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TOrvStatus;

enum {
  kTOrvStatusOK = 0,
  kTOrvStatusNullArgument = -1,   // a null object, band or record
  kTOrvStatusOutOfOrder = -2,     // a call outside the order above
  kTOrvStatusNoDyes = -3,         // a configuration without dyes
  kTOrvStatusBadDye = -4,         // a dye code this framework cannot separate
  kTOrvStatusBadResolution = -5,  // a zero resolution, a vertical one that is
                                  // not a multiple of the lowest, or an input
                                  // band whose vertical resolution is not
                                  // that of the page's first band
  kTOrvStatusOversized = -6,      // levels above 16, a row wider than the
                                  // band width, a plane above 65535 bytes, an
                                  // output band too small for its rasters
  kTOrvStatusBadRecord = -7,      // a configuration record of another size
  kTOrvStatusBandMismatch = -8,   // an output band made for other dyes
  kTOrvStatusBadResource = -9,    // a resource repository that cannot be read
  kTOrvStatusNoMemory = -10
};

// The dye enumeration, an index from 0 to 14.  Of these the framework
// separates 0, 1 and 10 (black: its K levels) and 2, 4, 6 (cyan, magenta,
// yellow); -1 in a dye format is a placeholder whose planes stay empty.
typedef enum TOrvDye {
  kTOrvDyeBlack = 0,
  kTOrvDyeBlackPhoto = 1,
  kTOrvDyeCyan = 2,
  kTOrvDyeLightCyan = 3,
  kTOrvDyeMagenta = 4,
  kTOrvDyeLightMagenta = 5,
  kTOrvDyeYellow = 6,
  kTOrvDyeReserved7 = 7,
  kTOrvDyeGray = 8,
  kTOrvDyeLightGray = 9,
  kTOrvDyeBlackPigment = 10,
  kTOrvDyeReserved11 = 11,
  kTOrvDyeReserved12 = 12,
  kTOrvDyeRed = 13,
  kTOrvDyeReserved14 = 14,
  kTOrvDyeCount = 15
} TOrvDye;

// One dye of the output.  Drop volume: -1 unknown, -2 taken from the
// linearisation curve, 0 none, otherwise the measured volume that scales
// the dye's tone against its nominal volume.  The curve (curveSize 12-bit
// entries over the tone range, calibrationValue their full scale) is
// copied by TOrvHalftoneConfigure.
typedef struct TOrvDyeFormat {
  int32_t dyeCode;
  uint16_t levels;
  uint16_t horizontalResolution;
  uint16_t verticalResolution;
  uint16_t reserved;
  int32_t dropVolume;
  const uint16_t* curveData;
  uint16_t curveSize;
  uint16_t calibrationValue;
} TOrvDyeFormat;

typedef struct TOrvConfig {
  uint32_t recordSize;  // sizeof(TOrvConfig)
  uint32_t productType;
  uint32_t mediaType;
  uint32_t quality;
  uint32_t colorSpace;
  const TOrvDyeFormat* dyeFormats;
  uint16_t dyeCount;
  uint16_t bandWidth;  // widest row, pixels at the highest horizontal resolution
  int8_t saturation;   // sliders -50..50 (outside: clamped)
  int8_t brightness;
  int8_t colorTone;
  int8_t blackAdjustment;
  int8_t cyanAdjustment;
  int8_t magentaAdjustment;
  int8_t yellowAdjustment;
  uint8_t padding;
  int32_t inkDensity;  // -2..2
  uint32_t grayscale;
  uint32_t reserved;
  uint32_t grayscaleMode2;
  uint32_t kFortification;
} TOrvConfig;

typedef struct TOrvPlaneDescription {
  uint8_t* data;  // null when size is 0
  uint16_t size;
  uint16_t dyeIndex;
  uint16_t bit;  // bit of the dye's level this plane holds (levels MSB first)
  uint16_t row;  // row of the dye within the raster
} TOrvPlaneDescription;

typedef struct TOrvRasterDescription {
  const TOrvDyeFormat* dyes;
  const TOrvPlaneDescription* planes;
  uint16_t numPlanes;
  uint16_t numDyes;
  uint16_t minHorizontalResolution;
  uint16_t minVerticalResolution;
} TOrvRasterDescription;

typedef struct __TOrvHalftone* TOrvHalftoneRef;
typedef struct __TOrvBand __TOrvBand;
typedef __TOrvBand* TOrvBandRef;

TOrvHalftoneRef TOrvHalftoneCreate(void);
void TOrvHalftoneDelete(TOrvHalftoneRef halftone);
TOrvStatus TOrvHalftoneStartJob(TOrvHalftoneRef halftone);
// A folder; its "Calvane.plist" (when present) gives the ink limits.
TOrvStatus TOrvHalftoneSetResource(TOrvHalftoneRef halftone, const char* posixPath);
TOrvStatus TOrvHalftoneStartPage(TOrvHalftoneRef halftone);
TOrvStatus TOrvHalftoneConfigure(TOrvHalftoneRef halftone, const TOrvConfig* config);
TOrvStatus TOrvHalftoneProcessBand(TOrvHalftoneRef halftone, TOrvBandRef kBand, TOrvBandRef rgbBand,
                                   TOrvBandRef outputBand);
TOrvStatus TOrvHalftoneSkipWhite(TOrvHalftoneRef halftone, uint16_t rows, TOrvBandRef outputBand);
uint16_t TOrvHalftoneGetNumRastersInBuffer(TOrvHalftoneRef halftone);
TOrvStatus TOrvHalftoneEndPage(TOrvHalftoneRef halftone, TOrvBandRef outputBand);
TOrvStatus TOrvHalftoneEndJob(TOrvHalftoneRef halftone);

// Runs task(taskContext, i) for every i below `count`, on any threads and in
// any order, and returns when every task is done.
typedef void (*TOrvRunParts)(void* runnerContext, uint32_t count,
                             void (*task)(void* taskContext, uint32_t index), void* taskContext);
// From the next band on, ProcessBand separates its rows in ranges and
// diffuses each dye through `runner` (null: all on the caller's thread);
// dyes diffused together are diffused by one part while the others
// separate, and that part may wait for a range another part is
// separating.  The planes are the same whatever the runner.  Allowed at any
// time; the runner is called only from within ProcessBand.
TOrvStatus TOrvHalftoneSetRunner(TOrvHalftoneRef halftone, TOrvRunParts runner,
                                 void* runnerContext);

// Input bands over the caller's rows: XRGB32 (4 bytes a pixel, X R G B) and
// 1 bit a pixel (MSB first, set = black), rows without padding.
TOrvBandRef TOrvRGBBandCreateWithBuffer(uint16_t width, uint16_t rows, uint16_t hdpi, uint16_t vdpi,
                                        const uint8_t* data, uint8_t hasData);
TOrvBandRef TOrvKBandCreateWithBuffer(uint16_t width, uint16_t rows, uint16_t hdpi, uint16_t vdpi,
                                      const uint8_t* data, uint8_t hasData);

// Output bands: width in pixels at the dye set's highest horizontal
// resolution, height in rasters (a raster is one row at the lowest vertical
// resolution: every dye's rows of that stripe).
uint32_t TOrvBandCalculateOutputBandSize(const TOrvDyeFormat* dyes, uint16_t dyeCount,
                                         uint32_t width, uint32_t height);
TOrvBandRef TOrvBandCreateWithBuffer(const TOrvDyeFormat* dyes, uint16_t dyeCount, uint32_t width,
                                     uint32_t height, uint8_t* buffer, uint32_t flags);
void* TOrvBandGetCurrentRaster(TOrvBandRef band);
uint32_t TOrvBandGetBandSize(TOrvBandRef band);
uint16_t TOrvBandGetHeight(TOrvBandRef band);
uint8_t TOrvBandDoesBandHaveData(TOrvBandRef band);
void TOrvBandDelete(TOrvBandRef band);
void TOrvBandReset(TOrvBandRef band);
const TOrvRasterDescription* TOrvBandDescribeCurrentRaster(TOrvBandRef band);
uint8_t* TOrvBandGetCurrentPlane(TOrvBandRef band);
uint16_t TOrvBandGetCurrentPlaneSize(TOrvBandRef band);
void TOrvBandGotoNextPlane(TOrvBandRef band);

uint16_t LevelsToPlanes(uint16_t levels);

#ifdef __cplusplus
}
#endif
