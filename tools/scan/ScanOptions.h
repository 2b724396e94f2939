#pragma once
// orv-scan's command line: what to scan and where to save it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orv::scantool {

// A rectangle on the bed, in 1/300 inch.
struct BedRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The file a save writes, chosen by the name's extension.
struct SaveFormat {
  std::int32_t fileType = -1;  // the engine's file type
  bool pdf = false;            // pages saved as JPEG (fileType 4), joined into one PDF
  bool raw = false;            // the raw scan file the engine leaves for its caller
};

struct ScanOptions {
  std::optional<std::uint16_t> device;  // the product id made the active scanner
  bool preview = false;
  std::optional<BedRect> select;
  std::optional<std::int32_t> resolution;
  std::optional<std::int32_t> type;  // the interface's image type
  // The JPEG quality (1 to 100) instead of the application's initial one.
  std::optional<std::int32_t> jpegQuality;
  std::int32_t pages = 1;
  std::string save;  // empty: no final scan
  SaveFormat format;
  std::string ocr;               // the recognised text's file; empty: no recognition
  std::int32_t ocrFormat = 17;   // 16 HTML, 17 text, 18 RTF, 19 PDF
  std::int32_t ocrLanguage = 1;  // the recogniser's language number
  bool mail = false;             // the saved file handed to the mail program
  std::string profile;           // a stored profile applied before scanning
  std::string saveProfile;       // the settings stored as this profile
  bool twain = false;            // serves the TWAIN bridge until its session ends
  // Tone and colour, put through the engine before the preview and again
  // after the selection (a new selection takes up the photo's defaults).
  std::optional<double> gamma;                // the output gamma (2.2: the sRGB curve)
  bool macGamma = false;                      // the older default gamma (1.8)
  std::optional<double> saturation;           // 0 to 2
  bool invert = false;                        // the colours inverted
  bool highlightClip = false;                 // preview marks of clipped highlights
  bool shadowClip = false;                    // ... and shadows
  std::optional<std::int32_t> enhancedColor;  // 0 or 1
  bool deepPixel = false;                     // every curve in software, 16-bit finals
  bool xpa = false;                           // the transparency adapter
  bool negative = false;                      // colour negatives on the adapter
  // The automatic exposure and colour the photo's analysis finds after a
  // preview, and the controls they set, put as given (0 or 1; -100 to 100;
  // hue X and Y -1 to 1; -127 to 128; the crude exposure's step 1 to 5).
  std::optional<std::int32_t> autoExposure;
  std::optional<std::int32_t> autoColor;
  std::optional<std::int32_t> fadedColor;
  std::optional<std::int32_t> crudeExposure;
  std::optional<std::int32_t> highlight;
  std::optional<std::int32_t> shadow;
  std::optional<std::int32_t> midtone;
  std::optional<std::pair<double, double>> hue;
  std::optional<std::int32_t> brightness;
  std::optional<std::int32_t> contrast;
  // Picture enhancement, put with the tone settings.
  std::optional<std::int32_t> sharpen;           // the fixed sharpening level, 0 to 4
  bool autoSharpen = false;                      // the automatic sharpening
  bool qualitySharpen = false;                   // the quality-optimised sharpening
  std::optional<std::int32_t> noiseReduction;    // 0 or 1
  std::optional<std::int32_t> adaptiveLighting;  // the adaptive lighting's mask, 0 to 100
  bool descreen = false;                         // the descreening filter
  // Film: dust and scratch removal (0 off, 1 to 3 the level), the infrared
  // removal (0 or 1), Kodachrome slides, the adapter's template.
  std::optional<std::int32_t> dust;
  std::optional<std::int32_t> irDust;
  bool kodachrome = false;
  std::optional<std::int32_t> xpaTemplate;
  std::optional<std::pair<std::int32_t, std::int32_t>> probe;  // draw coordinates
  // Image finding during the preview (none: the engine's own setting).
  std::optional<std::int32_t> autoCrop;      // 0 or 1
  std::optional<std::int32_t> straighten;    // 0 or 1
  std::optional<std::int32_t> multiPhoto;    // 0 or 1
  std::optional<std::int32_t> analysisMode;  // 0 to 3
  bool document = false;                     // a document's box rather than photos
  std::optional<std::int32_t> autoType;      // 0 or 1
  std::optional<std::int32_t> photo;         // the photo saved, from 1
  // Whether a flag above asked for image finding.
  bool AsksFinding() const {
    return autoCrop || straighten || multiPhoto || analysisMode || document || autoType || photo;
  }
  // Line art: the threshold (0 to 65535), put as it is or as the threshold
  // of a preset (1 lightest to 5 darkest), and the channel it reads.
  std::optional<std::int32_t> threshold;
  std::optional<std::int32_t> thresholdPreset;
  std::optional<std::int32_t> bwChannel;
};

// The usage error: "orv-scan: `fault`" and the usage on `err`; gives the
// exit status 2.
int UsageError(std::ostream& err, const std::string& fault);

// The format of `path` by its extension (case ignored): .tif/.tiff, .png,
// .jpg/.jpeg, .bmp, .raw, .pdf; none for any other.
std::optional<SaveFormat> FormatOfName(const std::string& path);

// Parses the arguments after the program's name into `out`; the message of
// the first fault, or empty.
std::string ParseOptions(const std::vector<std::string>& args, ScanOptions* out);

// The name of an engine error code (its cause, as the device layer reports
// it), "unknown error" for a code it does not give.
const char* EngineErrorName(std::int32_t code);

// The threshold of preset `preset` (1 to 5).
std::int32_t PresetThreshold(std::int32_t preset);
// The first level of a 4096-bin histogram, walking up from 0, at which the
// running count is no longer below `percent` of the total.
std::int32_t HistogramLevel(const std::int32_t* bins, double percent);
// The file of page `page` (from 1) of `count`: `path` itself for one page,
// else the page number before the extension ("scan.tif" → "scan-2.tif").
std::string PagePath(const std::string& path, std::int32_t page, std::int32_t count);

}  // namespace orv::scantool
