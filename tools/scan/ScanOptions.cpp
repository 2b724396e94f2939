/*
 * Turns the command line into a ScanOptions and holds small helpers for page names, error texts
 * and threshold levels. ParseOptions registers a handler for each option, lets the argument table
 * run them, and then checks which options go together. The handlers write into a local ScanOptions
 * that is copied to the caller only when no fault was found; an empty string means success. The
 * value parsers above it return false on bad text and leave their output untouched.
 */
#include "tools/scan/ScanOptions.h"

#include "scanner/services/KivraErrors.h"
#include "tools/common/Arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace orv::scantool {

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char from 0x80 up can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The extension of the path's last component with its dot, or empty.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/scan" has no extension. With several
  // dots the last one counts, so "scan.tar.gz" gives ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

// Reads the whole text as one number, without blanks or a plus sign, which std::from_chars does
// not skip. The caller picks T, and a value too large for T is an error, not a wrapped number:
// 70000 fails for a 16-bit type before the range is even tested.
template <class T>
bool Number(const std::string& text, T min, T max, T* out) {
  T value{};
  const char* begin = text.data();
  const char* end = begin + text.size();
  int base = 10;
  // More than two characters are required, so a bare "0x" is read as decimal, stops at the x and
  // is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    begin += 2;
    base = 16;
  }
  const auto [ptr, error] = std::from_chars(begin, end, value, base);
  if (error != std::errc() || ptr != end || begin == end || value < min || value > max) {
    return false;
  }
  *out = value;
  return true;
}

std::string BadValue(const std::string& value, const char* option) {
  return "bad value \"" + value + "\" for " + option;
}

// std::from_chars ignores the locale, so the decimal mark is a point on any system. Text left over
// after the number, as in "1.5x", is refused.
bool Real(const std::string& text, double min, double max, double* out) {
  double value = 0;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || ptr != text.data() + text.size() || text.empty() || value < min ||
      value > max) {
    return false;
  }
  *out = value;
  return true;
}

// Splits at the first comma. A third number stays in the second part, so "1,2,3" fails on "2,3".
bool Point(const std::string& text, std::pair<std::int32_t, std::int32_t>* out) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  std::int32_t x = 0, y = 0;
  if (!Number<std::int32_t>(text.substr(0, comma), 0, 32767, &x) ||
      !Number<std::int32_t>(text.substr(comma + 1), 0, 32767, &y)) {
    return false;
  }
  *out = {x, y};
  return true;
}

// "X,Y", two reals from -1 to 1.
bool Hue(const std::string& text, std::pair<double, double>* out) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  double x = 0, y = 0;
  if (!Real(text.substr(0, comma), -1.0, 1.0, &x) || !Real(text.substr(comma + 1), -1.0, 1.0, &y)) {
    return false;
  }
  *out = {x, y};
  return true;
}

// Takes left, top, right and bottom, in that order, and writes the rectangle only when all four
// are good.
bool Rect(const std::string& text, BedRect* out) {
  std::int32_t values[4] = {};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The last field runs to the end of the text, so a fifth number ends up in it and makes Number
    // fail. An empty field, as in "1,,3,4", fails there too.
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return false;
    if (!Number<std::int32_t>(text.substr(start, comma - start), 0, 32767, &values[i])) {
      return false;
    }
    start = comma + 1;
  }
  // Right and bottom must be strictly greater, so a rectangle without area, such as 10,10,10,20,
  // is refused.
  if (values[2] <= values[0] || values[3] <= values[1]) return false;
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

}  // namespace

int UsageError(std::ostream& err, const std::string& fault) {
  // This text is not built from the option table, so an option added to ParseOptions has to be
  // written here as well.
  static constexpr tools::Usage kUsage{
      "orv-scan",
      "usage: orv-scan [--device PID] [--preview] [--select L,T,R,B] [--resolution DPI]\n"
      "                [--type N] [--jpeg-quality N] [--pages N] [--save FILE [--mail]]\n"
      "                [--ocr FILE [--ocr-format N] [--ocr-language N]]\n"
      "                [--profile NAME] [--save-profile NAME]\n"
      "                [--gamma G] [--mac-gamma] [--saturation S] [--invert]\n"
      "                [--threshold T] [--threshold-preset N] [--bw-channel N]\n"
      "                [--clip highlight|shadow|both] [--enhanced-color 0|1]\n"
      "                [--deep-pixel] [--xpa [--negative]] [--probe X,Y]\n"
      "                [--auto-exposure 0|1] [--auto-color 0|1] [--faded-color 0|1]\n"
      "                [--highlight N] [--shadow N] [--midtone N] [--hue X,Y]\n"
      "                [--brightness N] [--contrast N] [--crude-exposure N]\n"
      "                [--sharpen N] [--auto-sharpen] [--quality-sharpen]\n"
      "                [--noise-reduction 0|1] [--adaptive-lighting PCT] [--descreen]\n"
      "                [--dust N] [--ir-dust 0|1] [--kodachrome] [--template N]\n"
      "                [--auto-crop 0|1] [--straighten 0|1] [--multi-photo 0|1]\n"
      "                [--analysis-mode N] [--document] [--auto-type 0|1] [--photo N]\n"
      "       orv-scan [--device PID] --twain\n"
      "  FILE: .tif .png .jpg .bmp .raw, or .pdf (the pages joined)\n"};
  return kUsage.Refuse(err, fault);
}

// The match is exact apart from case: "Scan.JPG" is found. A path without an extension gives an
// empty string, which no row holds, and so nullopt.
std::optional<SaveFormat> FormatOfName(const std::string& path) {
  struct Row {
    const char* extension;
    SaveFormat format;
  };
  static const Row kRows[] = {
      {".tif", {0, false, false}}, {".tiff", {0, false, false}}, {".png", {8, false, false}},
      {".jpg", {4, false, false}}, {".jpeg", {4, false, false}}, {".bmp", {3, false, false}},
      {".raw", {20, false, true}}, {".pdf", {4, true, false}},
  };
  const std::string extension = Lower(Extension(path));
  for (const Row& row : kRows) {
    if (extension == row.extension) return row.format;
  }
  return std::nullopt;
}

std::string ParseOptions(const std::vector<std::string>& args, ScanOptions* out) {
  // Filled in place of *out, so the caller's object keeps its old contents when a fault is
  // returned.
  ScanOptions options;
  // Set when either OCR setting is given, whatever its value, so the check after parsing can
  // insist on --ocr.
  bool ocrSettings = false;
  tools::Arguments table;
  // NAME N: a number from `min` to `max` (decimal, or hexadecimal after
  // "0x") into `to`, a number or an optional one; `given` set when taken.
  const auto number = [&table]<class T>(const char* name, T min, T max, auto& to,
                                        bool* given = nullptr) {
    // The handler runs later, inside table.Parse, when this helper has long returned. So name and
    // limits are captured by value, while `to` refers to a member of `options`, which must live
    // until the parse is over.
    table.Value(name, [name, min, max, &to, given](const std::string& value) -> std::string {
      T n{};
      if (!Number<T>(value, min, max, &n)) return BadValue(value, name);
      to = n;
      if (given != nullptr) *given = true;
      return {};
    });
  };
  // NAME TEXT: any text but the empty one.
  const auto text = [&table](const char* name, std::string& to) {
    table.Value(name, [name, &to](const std::string& value) {
      // Stored before the test for empty text; on a fault the whole local object is dropped, so
      // the empty value does not reach the caller.
      to = value;
      return value.empty() ? BadValue(value, name) : std::string();
    });
  };
  table.Flag("--preview", options.preview)
      .Flag("--document", options.document)
      .Flag("--mail", options.mail)
      .Flag("--twain", options.twain)
      .Value("--select",
             [&options](const std::string& value) -> std::string {
               BedRect rect;
               if (!Rect(value, &rect)) return BadValue(value, "--select");
               options.select = rect;
               return {};
             })
      .Value("--save", [&options](const std::string& value) -> std::string {
        // The format is settled while parsing, so an extension without a format is refused at
        // once. Path and format are set together and stay in step.
        const std::optional<SaveFormat> format = FormatOfName(value);
        if (!format) {
          return "cannot save \"" + value +
                 "\": the extension is none of .tif, .tiff, .png, .jpg, .jpeg, .bmp, .raw, .pdf";
        }
        options.save = value;
        options.format = *format;
        return {};
      });
  // Both limits must have the same type, which becomes the type parsed. The braces make it 16 bits
  // here; plain literals would make it int. "0x1234" is taken as 4660.
  number("--device", std::uint16_t{1}, std::uint16_t{0xFFFF}, options.device);
  number("--resolution", 1, 32767, options.resolution);
  number("--type", 0, 7, options.type);
  number("--jpeg-quality", 1, 100, options.jpegQuality);
  number("--pages", 1, 999, options.pages);
  number("--auto-crop", 0, 1, options.autoCrop);
  number("--straighten", 0, 1, options.straighten);
  number("--multi-photo", 0, 1, options.multiPhoto);
  number("--analysis-mode", 0, 3, options.analysisMode);
  number("--auto-type", 0, 1, options.autoType);
  number("--photo", 1, 999, options.photo);
  number("--ocr-format", 16, 19, options.ocrFormat, &ocrSettings);
  number("--ocr-language", 0, 999, options.ocrLanguage, &ocrSettings);
  text("--ocr", options.ocr);
  text("--profile", options.profile);
  text("--save-profile", options.saveProfile);
  // NAME R: a real number from `min` to `max`.
  const auto real = [&table](const char* name, double min, double max, auto& to) {
    table.Value(name, [name, min, max, &to](const std::string& value) -> std::string {
      double r = 0;
      if (!Real(value, min, max, &r)) return BadValue(value, name);
      to = r;
      return {};
    });
  };
  real("--gamma", 0.1, 10.0, options.gamma);
  real("--saturation", 0.0, 2.0, options.saturation);
  number("--enhanced-color", 0, 1, options.enhancedColor);
  number("--threshold", 0, 65535, options.threshold);
  number("--threshold-preset", 1, 5, options.thresholdPreset);
  number("--bw-channel", 0, 5, options.bwChannel);
  number("--sharpen", 0, 4, options.sharpen);
  number("--noise-reduction", 0, 1, options.noiseReduction);
  number("--adaptive-lighting", 0, 100, options.adaptiveLighting);
  number("--dust", 0, 3, options.dust);
  number("--ir-dust", 0, 1, options.irDust);
  // The engine carries the template number in 16 bits.
  number("--template", 0, 65535, options.xpaTemplate);
  number("--auto-exposure", 0, 1, options.autoExposure);
  number("--auto-color", 0, 1, options.autoColor);
  number("--faded-color", 0, 1, options.fadedColor);
  number("--crude-exposure", 1, 5, options.crudeExposure);
  number("--highlight", -100, 100, options.highlight);
  number("--shadow", -100, 100, options.shadow);
  number("--midtone", -100, 100, options.midtone);
  number("--brightness", -127, 128, options.brightness);
  number("--contrast", -127, 128, options.contrast);
  table.Value("--hue", [&options](const std::string& value) -> std::string {
    std::pair<double, double> hue;
    if (!Hue(value, &hue)) return BadValue(value, "--hue");
    options.hue = hue;
    return {};
  });
  table.Flag("--mac-gamma", options.macGamma)
      .Flag("--invert", options.invert)
      .Flag("--deep-pixel", options.deepPixel)
      .Flag("--auto-sharpen", options.autoSharpen)
      .Flag("--quality-sharpen", options.qualitySharpen)
      .Flag("--descreen", options.descreen)
      .Flag("--kodachrome", options.kodachrome)
      .Flag("--xpa", options.xpa)
      .Flag("--negative", options.negative)
      .Value("--clip",
             [&options](const std::string& value) -> std::string {
               if (value != "highlight" && value != "shadow" && value != "both") {
                 return BadValue(value, "--clip");
               }
               // Each line rules out the one word that excludes it: "highlight" sets the first
               // flag, "shadow" the second, and "both" sets the two.
               options.highlightClip = value != "shadow";
               options.shadowClip = value != "highlight";
               return {};
             })
      .Value("--probe", [&options](const std::string& value) -> std::string {
        std::pair<std::int32_t, std::int32_t> point;
        if (!Point(value, &point)) return BadValue(value, "--probe");
        options.probe = point;
        return {};
      });
  // The handlers run in this call, so `options` and `ocrSettings` hold nothing from the command
  // line before it.
  if (const tools::Fault fault = table.Parse(args)) {
    if (fault.kind == tools::Fault::kUnknown) return "unknown option \"" + fault.word + "\"";
    return fault.message;
  }
  const bool finding = options.AsksFinding();
  if (options.twain) {
    // The options that --twain excludes are listed by hand, so a new one that does not fit it
    // belongs here too. "--pages 1" passes, because only another number of pages can be told
    // apart.
    const bool more = finding || options.preview || options.select || options.resolution ||
                      options.type || options.jpegQuality || options.pages != 1 ||
                      !options.save.empty() || !options.ocr.empty() || ocrSettings ||
                      options.mail || !options.profile.empty() || !options.saveProfile.empty() ||
                      options.probe || options.highlightClip || options.shadowClip;
    if (more) return "--twain takes no other option but --device and the tone settings";
    *out = options;
    return {};
  }
  // The checks run in order and the first fault is the one reported: --mail by itself gives
  // "--mail needs --save", not "nothing to do".
  if (!options.save.empty() && !options.ocr.empty()) return "give either --save or --ocr";
  if (options.negative && !options.xpa) return "--negative needs --xpa";
  if (options.sharpen && options.autoSharpen) return "give either --sharpen or --auto-sharpen";
  if (options.probe && !options.preview) return "--probe needs --preview";
  if (options.photo && !options.preview) return "--photo needs --preview";
  if (ocrSettings && options.ocr.empty()) return "--ocr-format and --ocr-language need --ocr";
  if (options.mail && options.save.empty()) return "--mail needs --save";
  // PagePath gives the pages of a longer scan a file name each, while a PDF joins them in one
  // file.
  if (options.mail && options.pages > 1 && !options.format.pdf) {
    return "--mail with several pages needs a .pdf save";
  }
  if (options.save.empty() && options.ocr.empty() && !options.preview &&
      options.saveProfile.empty()) {
    return "nothing to do: give --preview, --save, --ocr or --save-profile";
  }
  *out = options;
  return {};
}

// Replaces a null text, so the result can be printed without a test.
const char* EngineErrorName(std::int32_t code) {
  const char* text = kivra_error::Text(code);
  return text != nullptr ? text : "unknown error";
}

// Puts the page number before the extension: page 2 of 3 for "out/scan.tif" is "out/scan-2.tif",
// and "scan" becomes "scan-2". A single page keeps the path as given. The number is not padded, so
// page 10 sorts before page 2 by name.
std::string PagePath(const std::string& path, std::int32_t page, std::int32_t count) {
  if (count <= 1) return path;
  const std::string extension = Extension(path);
  return path.substr(0, path.size() - extension.size()) + "-" + std::to_string(page) + extension;
}

std::int32_t PresetThreshold(std::int32_t preset) {
  static constexpr std::int32_t kThresholds[5] = {39424, 33792, 28160, 23467, 20114};
  // Presets count from 1 and the table from 0. A number outside 1 to 5 gives 28160, the value of
  // preset 3.
  return preset >= 1 && preset <= 5 ? kThresholds[preset - 1] : 28160;
}

// Returns the lowest level at which the running sum reaches `percent` of all counts. `bins` must
// hold 4096 entries. With counts 1, 1, 2 and zeros after them, 50 percent has a target of 2, which
// the sum reaches at level 1.
std::int32_t HistogramLevel(const std::int32_t* bins, double percent) {
  // The sums are doubles because 4096 counts of 32 bits can add up to more than an int32 holds.
  double total = 0;
  for (int i = 0; i < 4096; ++i) total += bins[i];
  const double target = percent / 100.0 * total;
  double sum = 0;
  int level = 0;
  for (;; ++level) {
    sum += bins[level];
    // An empty histogram has a target of 0 and stops at level 0. The test for 4095 keeps the loop
    // inside the array when the target is never reached, as with a percentage above 100.
    if (sum >= target || level == 4095) break;
  }
  return level;
}

}  // namespace orv::scantool
