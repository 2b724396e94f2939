/* The all-in-one destinations plug-in (docs/scanner-plugins.md): the bundle
 * "Orv AiO ScanDestinations.shlb" in the maker's plug-ins folder exports
 * these four C functions. Its records are DestinationInfo, little-endian at
 * the offsets asserted below; plug-ins before version 2.0.0 know the first
 * 352 bytes only. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define kOrvAiODestinationsBundleName "Orv AiO ScanDestinations.shlb"

typedef struct DestinationInfo {
  int32_t imageFileType;    /* 9 PDF; 16 to 19 HTML, TXT, RTF, PDF text */
  int32_t colorLevel;       /* 1 colour, 2 grey, 3 black and white, 4 colour 16 bits */
  int32_t resolution;       /* dots per inch */
  uint8_t displayName[256]; /* Pascal string */
  uint8_t preview;
  uint8_t padding1;
  uint8_t application[80]; /* the destination application's reference, opaque */
  uint8_t padding2[2];
  /* From version 2.0.0 on. */
  int32_t transport; /* 1 an application, 3 an image file, 4 a text file, 5 the printer, 8 PDF */
  int32_t scale;     /* percent */
  int32_t copies;
  int32_t cropSelection;
  uint8_t suppressAdvice;
  uint8_t padding3[3];
  int32_t pdfFileFormat;
  uint8_t pdfCreateBookmarks;
  uint8_t pdfRetainColors;
  uint8_t pdfEmbedFonts;
  uint8_t pdfIncludeGraphics;
  uint32_t fileNameReference; /* left 0 by the plug-ins */
} DestinationInfo;

#define kDestinationInfoOldSize 352

#ifdef __cplusplus
#define ORV_DEST_ASSERT(c, m) static_assert(c, m)
#else
#define ORV_DEST_ASSERT(c, m) _Static_assert(c, m)
#endif
ORV_DEST_ASSERT(sizeof(DestinationInfo) == 384, "DestinationInfo of 384 bytes");
ORV_DEST_ASSERT(offsetof(DestinationInfo, resolution) == 8, "resolution at 8");
ORV_DEST_ASSERT(offsetof(DestinationInfo, displayName) == 12, "displayName at 12");
ORV_DEST_ASSERT(offsetof(DestinationInfo, preview) == 268, "preview at 268");
ORV_DEST_ASSERT(offsetof(DestinationInfo, application) == 270, "application at 270");
ORV_DEST_ASSERT(offsetof(DestinationInfo, transport) == kDestinationInfoOldSize,
                "transport at 352");
ORV_DEST_ASSERT(offsetof(DestinationInfo, scale) == 356, "scale at 356");
ORV_DEST_ASSERT(offsetof(DestinationInfo, copies) == 360, "copies at 360");
ORV_DEST_ASSERT(offsetof(DestinationInfo, cropSelection) == 364, "cropSelection at 364");
ORV_DEST_ASSERT(offsetof(DestinationInfo, suppressAdvice) == 368, "suppressAdvice at 368");
ORV_DEST_ASSERT(offsetof(DestinationInfo, pdfFileFormat) == 372, "pdfFileFormat at 372");
ORV_DEST_ASSERT(offsetof(DestinationInfo, pdfCreateBookmarks) == 376, "PDF flags at 376");
ORV_DEST_ASSERT(offsetof(DestinationInfo, pdfIncludeGraphics) == 379, "PDF flags to 379");
ORV_DEST_ASSERT(offsetof(DestinationInfo, fileNameReference) == 380, "file name at 380");

/* Each answers 0 on success, else a negative code of the plug-in's. */
typedef int32_t (*GetDestinationCountProc)(int32_t* count);
/* index from 1; name a Pascal string of 256 bytes */
typedef int32_t (*GetDestinationDisplayNameProc)(int32_t index, uint8_t* name);
/* index 101 to 106: the destinations of the front-panel events */
typedef int32_t (*GetDestinationInfoProc)(int16_t index, DestinationInfo* info);
typedef int32_t (*GetDestinationRecProc)(int32_t index, DestinationInfo* info);

int32_t GetDestinationCount(int32_t* count);
int32_t GetDestinationDisplayName(int32_t index, uint8_t* name);
int32_t GetDestinationInfo(int16_t index, DestinationInfo* info);
int32_t GetDestinationRec(int32_t index, DestinationInfo* info);

#ifdef __cplusplus
}
#endif
