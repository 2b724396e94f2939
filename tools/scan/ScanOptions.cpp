#include "tools/scan/ScanOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace orv::scantool {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The extension of the path's last component with its dot, or empty.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

template <class T>
bool Number(const std::string& text, T min, T max, T* out) {
  T value{};
  const char* begin = text.data();
  const char* end = begin + text.size();
  int base = 10;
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

bool Rect(const std::string& text, BedRect* out) {
  std::int32_t values[4] = {};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) return false;
    if (!Number<std::int32_t>(text.substr(start, comma - start), 0, 32767, &values[i])) {
      return false;
    }
    start = comma + 1;
  }
  if (values[2] <= values[0] || values[3] <= values[1]) return false;
  *out = {values[0], values[1], values[2], values[3]};
  return true;
}

}  // namespace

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
  ScanOptions options;
  bool ocrSettings = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--preview") {
      options.preview = true;
      continue;
    }
    if (option == "--mail" || option == "--twain") {
      (option == "--mail" ? options.mail : options.twain) = true;
      continue;
    }
    const bool takesValue =
        option == "--device" || option == "--select" || option == "--resolution" ||
        option == "--type" || option == "--jpeg-quality" || option == "--pages" ||
        option == "--save" || option == "--ocr" || option == "--ocr-format" ||
        option == "--ocr-language" || option == "--profile" || option == "--save-profile";
    if (!takesValue) return "unknown option \"" + option + "\"";
    if (i + 1 == args.size()) return option + " needs a value";
    const std::string& value = args[++i];
    bool good = true;
    if (option == "--device") {
      std::uint16_t id = 0;
      good = Number<std::uint16_t>(value, 1, 0xFFFF, &id);
      options.device = id;
    } else if (option == "--select") {
      BedRect rect;
      good = Rect(value, &rect);
      options.select = rect;
    } else if (option == "--resolution") {
      std::int32_t dpi = 0;
      good = Number<std::int32_t>(value, 1, 32767, &dpi);
      options.resolution = dpi;
    } else if (option == "--type") {
      std::int32_t type = 0;
      good = Number<std::int32_t>(value, 0, 7, &type);
      options.type = type;
    } else if (option == "--jpeg-quality") {
      std::int32_t quality = 0;
      good = Number<std::int32_t>(value, 1, 100, &quality);
      options.jpegQuality = quality;
    } else if (option == "--pages") {
      good = Number<std::int32_t>(value, 1, 999, &options.pages);
    } else if (option == "--ocr") {
      good = !value.empty();
      options.ocr = value;
    } else if (option == "--ocr-format") {
      ocrSettings = true;
      good = Number<std::int32_t>(value, 16, 19, &options.ocrFormat);
    } else if (option == "--ocr-language") {
      ocrSettings = true;
      good = Number<std::int32_t>(value, 0, 999, &options.ocrLanguage);
    } else if (option == "--profile" || option == "--save-profile") {
      good = !value.empty();
      (option == "--profile" ? options.profile : options.saveProfile) = value;
    } else {
      const std::optional<SaveFormat> format = FormatOfName(value);
      if (!format) {
        return "cannot save \"" + value +
               "\": the extension is none of .tif, .tiff, .png, .jpg, .jpeg, .bmp, .raw, .pdf";
      }
      options.save = value;
      options.format = *format;
    }
    if (!good) return "bad value \"" + value + "\" for " + option;
  }
  if (options.twain) {
    const bool more = options.preview || options.select || options.resolution || options.type ||
                      options.jpegQuality || options.pages != 1 || !options.save.empty() ||
                      !options.ocr.empty() || ocrSettings || options.mail ||
                      !options.profile.empty() || !options.saveProfile.empty();
    if (more) return "--twain takes no other option but --device";
    *out = options;
    return {};
  }
  if (!options.save.empty() && !options.ocr.empty()) return "give either --save or --ocr";
  if (ocrSettings && options.ocr.empty()) return "--ocr-format and --ocr-language need --ocr";
  if (options.mail && options.save.empty()) return "--mail needs --save";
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

const char* EngineErrorName(std::int32_t code) {
  struct Row {
    std::int32_t code;
    const char* name;
  };
  static const Row kRows[] = {
      {1, "cancelled"},
      {2, "out of memory"},
      {3, "scanner not found"},
      {4, "scanner home failed"},
      {5, "flatbed lamp failed"},
      {6, "transparency adapter calibration failed"},
      {7, "scanner communication failed"},
      {9, "scanner in use"},
      {12, "feeder jammed"},
      {15, "file not created"},
      {17, "file error"},
      {21, "file write error"},
      {22, "programming error"},
      {24, "invalid scanner toolkit"},
      {25, "unknown scanner error"},
      {26, "feeder hatch open"},
      {27, "feeder empty"},
      {28, "photo feeder jammed"},
      {29, "photo feeder error"},
      {33, "network scanner in use"},
      {34, "duplex page too long"},
      {35, "feeder pick failed"},
      {39, "transparency adapter alignment failed"},
      {40, "backing not removed"},
  };
  const auto* row = std::find_if(std::begin(kRows), std::end(kRows),
                                 [code](const Row& r) { return r.code == code; });
  return row != std::end(kRows) ? row->name : "unknown error";
}

std::string PagePath(const std::string& path, std::int32_t page, std::int32_t count) {
  if (count <= 1) return path;
  const std::string extension = Extension(path);
  return path.substr(0, path.size() - extension.size()) + "-" + std::to_string(page) + extension;
}

}  // namespace orv::scantool
