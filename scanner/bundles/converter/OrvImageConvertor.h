// The image-converter plug-in's entry points (docs/scanner-plugins.md): the
// bundle "OrvImageConvertor.bundle" in the application's built-in plug-ins
// folder exports these three C functions and nothing else.
//
// Paths are NUL-terminated UTF-8 POSIX paths. Output types are
// four-character codes, the first character in the most significant byte.
// Every call answers a result code; none throws, prints or ends the process.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The plug-in's folder name and the names its functions are looked up by.
#define kOrvImageConvertorBundleName "OrvImageConvertor.bundle"
#define kOrvConvertFileToFileName "ConvertFileToFile"
#define kOrvConvertFileToSinglePDFName "ConvertFileToSinglePDF"
#define kOrvSetCompressionName "SetCompression"

// Writes the raw scan file `source` as `outputType` to `target`.
typedef int32_t (*OrvConvertFileToFileProc)(uint32_t outputType, const char* source,
                                            const char* target);
// Writes one PDF page per source (raw scan file, TIFF, PNG or JPEG), in
// order, to `target`.
typedef int32_t (*OrvConvertFileToSinglePDFProc)(const char* const* sources, int32_t count,
                                                 const char* target);
// The JPEG and JPEG 2000 quality of the following conversions (1 ... 100
// after clamping; 80 until set). Answers 0.
typedef int32_t (*OrvSetCompressionProc)(int16_t quality);

int32_t ConvertFileToFile(uint32_t outputType, const char* source, const char* target);
int32_t ConvertFileToSinglePDF(const char* const* sources, int32_t count, const char* target);
int32_t SetCompression(int16_t quality);

// The output types written.
enum {
  kOrvConvertTypeTIFF = 0x54494646,  // 'TIFF'
  kOrvConvertTypePNG = 0x504E4766,   // 'PNGf'
  kOrvConvertTypeJPEG = 0x4A504547,  // 'JPEG'
  kOrvConvertTypeJP2 = 0x6A703220,   // 'jp2 '
  kOrvConvertTypeBMP = 0x424D5020,   // 'BMP '
  kOrvConvertTypePICT = 0x50494354,  // 'PICT'
};

// Results. -5000 ... -4992 are file errors: nothing is written.
enum {
  kOrvConvertOK = 0,
  kOrvConvertSourceNotOpened = -5000,   // missing, unreadable, a folder
  kOrvConvertNotRawFile = -4999,        // header short or outside its limits
  kOrvConvertSizeMismatch = -4998,      // size disagrees with the header, read failed
  kOrvConvertTargetNotWritten = -4997,  // temporary not made, write or rename failed
  kOrvConvertPageNotDecoded = -4996,    // a PDF page source that does not decode
  kOrvConvertNoMemory = -4995,          //
  kOrvConvertBadArgument = -4994,       // no path, empty path, no sources
  kOrvConvertNoConverter = -4993,       // no converter for the output type
  kOrvConvertImageNotWritable = -4992,  // beyond the type's limits, library refused
};

#ifdef __cplusplus
}
#endif
