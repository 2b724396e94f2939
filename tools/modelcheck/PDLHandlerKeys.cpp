#include "tools/modelcheck/PDLHandlerKeys.h"

namespace orv_modelcheck {
namespace {

const std::map<std::string, int>& PCLKeys() {
  static const std::map<std::string, int> keys = {
      {"pdl-language-version", 0},
      {"pdl-pcl-born-on-date", 7},
      {"pdl-pjl-born-on-date", 1},
      {"pdl-flush-raster", kNoOwnTemplate},
      {"pdl-reset", 0},
      {"pdl-end-job", 0},
      {"pdl-end-job-pjl", 0},
      {"pdl-form-feed", 0},
      {"pdl-cancel", 0},
      {"pdl-form-feed-banner", 0},
      {"pdl-set-margins", 1},
      {"pdl-media-size", 2},
      {"pdl-paper-width-height", 2},
      {"pdl-media-type", 1},
      {"pdl-media-type-sub-type", 1},
      {"pdl-print-quality", 1},
      {"pdl-media-source", 1},
      {"pdl-media-source-preload", 0},
      {"pdl-media-source-auto-pick", 0},
      {"pdl-color-space-mode", 1},
      {"pdl-ink-dry-time", 1},
      {"pdl-duplex-mode", kNoOwnTemplate},
      {"pdl-vertical-skip", kNoOwnTemplate},
      {"pdl-max-raster-width", 1},
      {"pdl-raster-data-format", 2},
      {"pdl-raster-cmd-start", 0},
      {"pdl-media-size-perf-skip-full", 0},
      {"pdl-raster-begin", 0},
      {"pdl-raster-end", 0},
      {"pdl-raster-plane-size-begin", 0},
      {"pdl-raster-plane-size-end", 0},
      {"pdl-raster-plane-size-end-final", 0},
      {"pdl-raster-data-format-plotvera-rgb", 2},
      {"pdl-raster-cmd-skip", 0},
      {"pdl-raster-cmd-end", 0},
      {"pdl-raster-cmd-skip-last", 0},
      {"pdl-raster-cmd-transfer-row", 0},
      {"pdl-raster-compression-level-0", 0},
      {"pdl-raster-compression-level-2", 0},
      {"pdl-move-cap-vertical-begin", 0},
      {"pdl-move-cap-vertical-end", 0},
      {"pdl-uni-directional-printing", 0},
      {"pdl-media-sensor-on", 0},
      {"pdl-raster-cmd-skip-zero-vert", 0},
      {"pdl-velsk-special1", 0},
      {"pdl-velsk-special2", 0},
      {"pdl-velsk-depletion0", 0},
      {"pdl-velsk-depletion3ch", 0},
      {"pdl-velsk-shingling3", 0},
      {"pdl-page-count", 1},
      {"pdl-resolution", 1},
      {"pdl-color-tone", 1},
      {"pdl-color-brightness", 1},
      {"pdl-color-saturation", 1},
      {"pdl-ink-density", 1},
      {"pdl-color-on-page", 1},
      {"pdl-full-bleed-oversprays", 2},
      {"pdl-minimize-bottom-margin", 1},
      {"pdl-page-orientation", 1},
  };
  return keys;
}

const std::map<std::string, int>& TVXKeys() {
  static const std::map<std::string, int> keys = [] {
    std::map<std::string, int> all = PCLKeys();
    all.insert({
        {"pdl-born-on-date-mobile", 1},
        {"pdl-born-on-date-local", 1},
        {"pdl-media-sensor-on-off", 1},
        {"pdl-media-sensor-quessel-on-off", 1},
        {"pdl-flip-vertical", 1},
        {"pdl-color-mode", 1},
        {"pdl-sliders-brindware", kUnknownParameters},
        {"pdl-brindware-begin", 0},
        {"pdl-brindware-end", 0},
        {"pdl-raster-data-format-krgb", 4},
        {"pdl-raster-data-format-rgb", 2},
        {"pdl-dynamic-device-info-request-start", 0},
        {"pdl-dynamic-device-info-request", 1},
        {"pdl-quiet-mode", 1},
        {"pdl-zarro-configuration-command1", 0},
        {"pdl-zarro-configuration-command2", 0},
    });
    return all;
  }();
  return keys;
}

}  // namespace

const std::map<std::string, int>* PDLHandlerKeys(const std::string& className) {
  if (className == "APCLServer") return &PCLKeys();
  if (className == "ATVXPCLServer") return &TVXKeys();
  return nullptr;
}

ASourceKeys SourceKeys(const std::string& sourceName) {
  static const std::map<std::string, ASourceKeys> sources = {
      {"Tray1", {"pdl-media-source-tray-one", ""}},
      {"Tray2", {"pdl-media-source-tray-two", ""}},
      {"Hagaki", {"pdl-media-source-hagaki", ""}},
      {"ManualFeed", {"pdl-media-source-manual-feed", ""}},
      {"RearManualFeed", {"pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"}},
      {"Autoselect", {"pdl-media-source-auto-select", ""}},
      {"UpperThenLower", {"pdl-media-source-upper-then-lower", "pdl-media-source-auto-pick"}},
      {"LowerThenUpper", {"pdl-media-source-lower-then-upper", "pdl-media-source-auto-pick"}},
      {"PhotoTray", {"pdl-media-source-photo-tray", "pdl-media-source-auto-pick"}},
      {"CDTray", {"pdl-media-source-cd-tray", "pdl-media-source-auto-pick-disabled"}},
      {"SpecialTray", {"pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"}},
  };
  auto found = sources.find(sourceName);
  return found == sources.end() ? ASourceKeys{"pdl-media-source-tray-one", ""} : found->second;
}

}  // namespace orv_modelcheck
