#pragma once
// The command keys of the PCL command providers, in the order they are
// registered, with what each key's handler fills into the key's own
// template.  One table, read by the servers' registration (APCLServer,
// ATVXPCLServer), by the model check (tools/modelcheck) and by the servers'
// test fixture.
//
// ORV_PCL_COMMAND_KEYS(KEY) lists the keys of APCLServer and
// ORV_TVX_PCL_COMMAND_KEYS(KEY) those ATVXPCLServer adds; each calls
// KEY(key, parameters, handler) once per key.  `parameters` is the number
// of markers ("$%N%$") the handler fills into the key's own template,
// kPCLNoOwnTemplate when the handler never reads that template, and
// kPCLUnknownParameters when the count depends on the model (the resource
// packets).  `handler` names the member function of the list's server that
// answers the key.

inline constexpr int kPCLNoOwnTemplate = -1;
inline constexpr int kPCLUnknownParameters = -2;

// clang-format off
#define ORV_PCL_COMMAND_KEYS(KEY) \
  KEY("pdl-language-version", 0, GetLanguageVersionPDL) \
  KEY("pdl-pcl-born-on-date", 7, GetBornOnDatePCL) \
  KEY("pdl-pjl-born-on-date", 1, GetBornOnDatePJL) \
  KEY("pdl-flush-raster", kPCLNoOwnTemplate, GetFlushRasterPDL) \
  KEY("pdl-reset", 0, GetResetPDL) \
  KEY("pdl-end-job", 0, GetEndOfJobPDL) \
  KEY("pdl-end-job-pjl", 0, GetEndOfJobPDL) \
  KEY("pdl-form-feed", 0, GetFormFeedPDL) \
  KEY("pdl-cancel", 0, GetSimplePDL) \
  KEY("pdl-form-feed-banner", 0, GetBannerFormFeedPDL) \
  KEY("pdl-set-margins", 1, GetSetMarginsPDL) \
  KEY("pdl-media-size", 2, GetMediaSizePDL) \
  KEY("pdl-paper-width-height", 2, GetPaperWidthHeightPDL) \
  KEY("pdl-media-type", 1, GetMediaTypePDL) \
  KEY("pdl-media-type-sub-type", 1, GetMediaTypeSubTypePDL) \
  KEY("pdl-print-quality", 1, GetPrintQualityPDL) \
  KEY("pdl-media-source", 1, GetMediaSourcePDL) \
  KEY("pdl-media-source-preload", 0, GetMediaSourcePreLoadPDL) \
  KEY("pdl-media-source-auto-pick", 0, GetMediaSourceAutoPickPDL) \
  KEY("pdl-color-space-mode", 1, GetColorSpaceModePDL) \
  KEY("pdl-ink-dry-time", 1, GetDryTimePDL) \
  KEY("pdl-duplex-mode", kPCLNoOwnTemplate, GetDuplexModePDL) \
  KEY("pdl-vertical-skip", kPCLNoOwnTemplate, GetVerticalSkipPDL) \
  KEY("pdl-max-raster-width", 1, GetMaxRasterWidthPDL) \
  KEY("pdl-raster-data-format", 2, GetRasterDataFormatPDL) \
  KEY("pdl-raster-cmd-start", 0, GetSimplePDL) \
  KEY("pdl-media-size-perf-skip-full", 0, GetSimplePDL) \
  KEY("pdl-raster-begin", 0, GetSimplePDL) \
  KEY("pdl-raster-end", 0, GetSimplePDL) \
  KEY("pdl-raster-plane-size-begin", 0, GetSimplePDL) \
  KEY("pdl-raster-plane-size-end", 0, GetSimplePDL) \
  KEY("pdl-raster-plane-size-end-final", 0, GetSimplePDL) \
  KEY("pdl-raster-data-format-plotvera-rgb", 2, GetPlotveraRasterDataFormatRGBPDL) \
  KEY("pdl-raster-cmd-skip", 0, GetSimplePDL) \
  KEY("pdl-raster-cmd-end", 0, GetSimplePDL) \
  KEY("pdl-raster-cmd-skip-last", 0, GetSimplePDL) \
  KEY("pdl-raster-cmd-transfer-row", 0, GetSimplePDL) \
  KEY("pdl-raster-compression-level-0", 0, GetSimplePDL) \
  KEY("pdl-raster-compression-level-2", 0, GetSimplePDL) \
  KEY("pdl-move-cap-vertical-begin", 0, GetSimplePDL) \
  KEY("pdl-move-cap-vertical-end", 0, GetSimplePDL) \
  KEY("pdl-uni-directional-printing", 0, GetSimplePDL) \
  KEY("pdl-media-sensor-on", 0, GetMediaWidthSensorPDL) \
  KEY("pdl-raster-cmd-skip-zero-vert", 0, GetSimplePDL) \
  KEY("pdl-velsk-special1", 0, GetSimplePDL) \
  KEY("pdl-velsk-special2", 0, GetSimplePDL) \
  KEY("pdl-velsk-depletion0", 0, GetSimplePDL) \
  KEY("pdl-velsk-depletion3ch", 0, GetSimplePDL) \
  KEY("pdl-velsk-shingling3", 0, GetSimplePDL) \
  KEY("pdl-page-count", 1, GetPageCountPDL) \
  KEY("pdl-resolution", 1, GetJobResolutionPDL) \
  KEY("pdl-color-tone", 1, GetColorTonePDL) \
  KEY("pdl-color-brightness", 1, GetColorBrightnessPDL) \
  KEY("pdl-color-saturation", 1, GetColorSaturationPDL) \
  KEY("pdl-ink-density", 1, GetInkDensityPDL) \
  KEY("pdl-color-on-page", 1, GetColorOnPagePDL) \
  KEY("pdl-full-bleed-oversprays", 2, GetFullBleedOverspraysPDL) \
  KEY("pdl-minimize-bottom-margin", 1, GetMinimizeBottomMarginPDL) \
  KEY("pdl-page-orientation", 1, GetPageOrientationPDL)

#define ORV_TVX_PCL_COMMAND_KEYS(KEY) \
  KEY("pdl-born-on-date-mobile", 1, GetBornOnDateMobilePDL) \
  KEY("pdl-born-on-date-local", 1, GetBornOnDateInstallTimePDL) \
  KEY("pdl-media-sensor-on-off", 1, GetMediaWidthSensorOnOffPDL) \
  KEY("pdl-media-sensor-quessel-on-off", 1, GetMediaWidthSensorQuesselOnOffPDL) \
  KEY("pdl-flip-vertical", 1, GetFlipVerticalPDL) \
  KEY("pdl-color-mode", 1, GetColorModePDL) \
  KEY("pdl-sliders-brindware", kPCLUnknownParameters, GetSlidersBrindwarePDL) \
  KEY("pdl-brindware-begin", 0, GetSimplePDL) \
  KEY("pdl-brindware-end", 0, GetSimplePDL) \
  KEY("pdl-raster-data-format-krgb", 4, GetTVXRasterDataFormatKRGBPDL) \
  KEY("pdl-raster-data-format-rgb", 2, GetTVXRasterDataFormatRGBPDL) \
  KEY("pdl-dynamic-device-info-request-start", 0, GetSimplePDL) \
  KEY("pdl-dynamic-device-info-request", 1, GetDynamicCounterValuePDL) \
  KEY("pdl-quiet-mode", 1, GetQuietModePDL) \
  KEY("pdl-zarro-configuration-command1", 0, GetSimplePDL) \
  KEY("pdl-zarro-configuration-command2", 0, GetSimplePDL)
// clang-format on

// The keys and their parameter counts as data.
struct APCLCommandKey {
  const char* key;
  int parameters;
};

#define ORV_PCL_COMMAND_KEY_ROW(key, parameters, handler) APCLCommandKey{key, parameters},
inline constexpr APCLCommandKey kPCLCommandKeys[] = {ORV_PCL_COMMAND_KEYS(ORV_PCL_COMMAND_KEY_ROW)};
inline constexpr APCLCommandKey kTVXPCLCommandKeys[] = {
    ORV_TVX_PCL_COMMAND_KEYS(ORV_PCL_COMMAND_KEY_ROW)};
#undef ORV_PCL_COMMAND_KEY_ROW
