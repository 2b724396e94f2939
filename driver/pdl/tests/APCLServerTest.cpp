// The PCL server's handlers on a fixture model whose templates name their
// key and markers: job and colour keys, page and media keys, raster keys,
// the born-on clock in two zones, and the registered key set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/PDLServer/APCLServer.h"
#include "driver/pdl/tests/PCLServerTestSupport.h"
#include "tests/support/EnvironmentScope.h"

namespace pcl_test {
namespace {

// Each row gives a case name, the key asked for, an optional change to the model or job, and the
// expected bytes; a null third field leaves the fixture's defaults. Templates answer with their
// own name and their filled markers in angle brackets, so an expected string shows both which
// template was chosen and what went into it. The two error rows fix the text that comes back when
// a template is missing or wants more parameters than the key supplies.
TEST_F(PCLServerFixture, JobAndColourKeys) {
  // The numeric rows sit on the edges of their fields. A page count is two bytes, high byte first:
  // 300 is 1 * 256 + 44. 65535 still fits, while 65536 and 70000 give 0 0 and not their low 16
  // bits, which for 70000 would be 0x1170. Ink density is sent with 4 added, so -4 becomes 0 and 1
  // becomes 5; 252 would become 256, which no longer fits a byte, and gives 0.
  Check(
      "APCLServer",
      {
          {"plain key", "pdl-language-version", nullptr, "language-version()"},
          {"one handler, own template", "pdl-end-job", nullptr, "end-job()"},
          {"one handler, own template (PJL)", "pdl-end-job-pjl", nullptr, "end-job-pjl()"},
          {"reset", "pdl-reset", nullptr, "reset()"},
          {"cancel", "pdl-cancel", nullptr, "cancel()"},
          {"form feed", "pdl-form-feed", nullptr, "form-feed()"},
          {"velsk", "pdl-velsk-shingling3", nullptr, "velsk-shingling3()"},
          {"banner form feed, no banner", "pdl-form-feed-banner", nullptr, ""},
          {"banner form feed", "pdl-form-feed-banner",
           Job([](JobBuilder& j) { j.Size("Banner", 612, 5000, false, false, true); }),
           "form-feed-banner()"},
          {"page count 300", "pdl-page-count",
           Job([](JobBuilder& j) { j.Int(kJobSettingTotalSidesImaged, 300); }),
           "page-count(<" + B({1, 44}) + ">)"},
          {"page count 65535", "pdl-page-count",
           Job([](JobBuilder& j) { j.Int(kJobSettingTotalSidesImaged, 65535); }),
           "page-count(<" + B({255, 255}) + ">)"},
          {"page count 65536", "pdl-page-count",
           Job([](JobBuilder& j) { j.Int(kJobSettingTotalSidesImaged, 65536); }),
           "page-count(<" + B({0, 0}) + ">)"},
          {"page count 70000", "pdl-page-count",
           Job([](JobBuilder& j) { j.Int(kJobSettingTotalSidesImaged, 70000); }),
           "page-count(<" + B({0, 0}) + ">)"},
          {"page count duplex", "pdl-page-count",
           Job([](JobBuilder& j) { j.Int(kJobSettingTotalSidesImaged, 300).Duplex(2); }),
           "page-count(<" + B({0, 0}) + ">)"},
          {"colour tone", "pdl-color-tone", nullptr, "color-tone(<" + B({4}) + ">)"},
          {"saturation", "pdl-color-saturation", nullptr, "color-saturation(<" + B({4}) + ">)"},
          {"colour on page", "pdl-color-on-page", nullptr, "color-on-page(<" + B({1}) + ">)"},
          {"brightness at defaults", "pdl-color-brightness",
           Job([](JobBuilder& j) { j.Level(kJobSettingSaturation, 3, 3); }),
           "color-brightness(<" + B({4}) + ">)"},
          {"brightness, yellow changed", "pdl-color-brightness",
           Job([](JobBuilder& j) { j.Level(kJobSettingYellowAdjustment, 1, 0); }),
           "color-brightness(<" + B({0}) + ">)"},
          {"brightness, saturation changed", "pdl-color-brightness",
           Job([](JobBuilder& j) { j.Level(kJobSettingSaturation, 1, 0); }),
           "color-brightness(<" + B({0}) + ">)"},
          {"ink density -4", "pdl-ink-density",
           Job([](JobBuilder& j) { j.Int(kJobSettingInkDensity, -4); }),
           "ink-density(<" + B({0}) + ">)"},
          {"ink density 252", "pdl-ink-density",
           Job([](JobBuilder& j) { j.Int(kJobSettingInkDensity, 252); }),
           "ink-density(<" + B({0}) + ">)"},
          {"ink density 1", "pdl-ink-density",
           Job([](JobBuilder& j) { j.Int(kJobSettingInkDensity, 1); }),
           "ink-density(<" + B({5}) + ">)"},
          {"colour space, profile 0", "pdl-color-space-mode", nullptr,
           "color-space-mode(<[color-space-sRGB]>)"},
          {"colour space, profile 3", "pdl-color-space-mode",
           Job([](JobBuilder& j) { j.Profile(3); }), "color-space-mode(<[color-space-AdobeRGB]>)"},
          {"colour space, profile 7", "pdl-color-space-mode",
           Job([](JobBuilder& j) { j.Profile(7); }), "color-space-mode(<[color-space-AdobeRGB]>)"},
          {"colour space, profile 8", "pdl-color-space-mode",
           Job([](JobBuilder& j) { j.Profile(8); }),
           "color-space-mode(<[color-space-ColorSync-ICM]>)"},
          {"colour space, profile 6", "pdl-color-space-mode",
           Job([](JobBuilder& j) { j.Profile(6); }), "color-space-mode(<[color-space-sRGB]>)"},
          {"colour space, colour mode 5", "pdl-color-space-mode",
           Job([](JobBuilder& j) { j.Int(kJobSettingColorMode, 5).Profile(3); }),
           "color-space-mode(<[color-space-ColorSync-ICM]>)"},
          {"print quality", "pdl-print-quality", nullptr, "print-quality(<[print-quality-best]>)"},
          {"print quality without a key", "pdl-print-quality", Model([](TemplateModel& m) {
             // The model answers with a default-constructed key name here. The row expects no
             // bytes at all, not the error text that a missing template gives further down.
             m.Answer("GetPDLCommandKeyForPrintQuality", AOrvString());
           }),
           ""},
          {"a template with too many markers", "pdl-color-tone",
           Model([](TemplateModel& m) { m.templates["pdl-color-tone"] = "$%2%$"; }),
           "error: Not enough parameters provided in APrinter::GetPCLString"},
          {"a missing template", "pdl-cancel",
           Model([](TemplateModel& m) { m.templates.erase("pdl-cancel"); }),
           "error: no template pdl-cancel"},
      });
}

// The helpers below build the changes that several rows share. They capture by value because the
// returned callable runs later, after the helper's own parameters are gone. Rows that need both
// the model and the job changed use a lambda with both parameters; Model and Job wrap the ones
// that touch a single side.
TEST_F(PCLServerFixture, PageAndMediaKeys) {
  // Width and length are in points, 72 to the inch. At the fixture's 600 x 300 resolution, 612
  // points give 612 * 600 / 72 = 5100 = 0x13EC and 792 points give 792 * 300 / 72 = 3300 = 0x0CE4,
  // so the two axes must not share one resolution.
  auto custom = [](double w, double l) {
    return Job([w, l](JobBuilder& j) { j.Size("Custom", w, l, true); });
  };
  // The job asks for Tray2 on purpose: the media source row for a banner still expects the
  // tray-one banner source, which shows that the banner test comes before the look at the source
  // name.
  auto banner =
      Job([](JobBuilder& j) { j.Size("Banner", 612, 5000, false, false, true).Source("Tray2"); });
  // Sets the overspray and the input resolution together, since the result depends on both. The
  // expected bytes agree with value * resolution / 2400, rounded to nearest: top 24 at 600 gives
  // 6, and left 60 at 300 gives 7.5, sent as 8. The unequal resolution in that row shows that top
  // goes with the vertical value and left with the horizontal one.
  auto borderless = [](double top, double left, PMResolution res) {
    return [top, left, res](TemplateModel& m, JobBuilder& j) {
      j.Size("Letter_Borderless", 612, 792, false, true);
      m.Answer("GetOverspraySizes", PMRect{top, left, 0, 0})
          .Answer("GetInputResolutionForJob", res);
    };
  };
  // Only the pointer is captured, so the name has to outlive the table; the callers pass string
  // literals, which do. Names are matched with case: Autoselect is found, while AutoSelect falls
  // back to tray one just as the unknown Tray9 does.
  auto source = [](const char* name) { return Job([name](JobBuilder& j) { j.Source(name); }); };
  // The time is sent as one signed byte and the rows mark the accepted range, -15 to 30. -15 goes
  // out as 256 - 15 = 0xF1, and the neighbours -16 and 31 give 0. The duplex row does not use this
  // helper: it leaves PersistentDryTime unset and still expects its 7.
  auto dry = [](int time, bool persistent) {
    return [time, persistent](TemplateModel& m, JobBuilder& j) {
      j.Int(kJobSettingInkDryTime, time);
      m.Answer("PersistentDryTime", persistent);
    };
  };
  // Two-byte sizes are held at their limits here, unlike the page count, which drops to 0 on
  // overflow: a width of 8000 points is 66666 dots and is sent as FF FF, and a negative one as 00
  // 00. Media size codes carry a sign and three digits. Width and height depend on the code being
  // 101, whether a custom size or the model's own answer led to it. The simplex row sets the
  // duplex feed alone and expects nothing, so the feed value by itself does not turn duplex on.
  Check(
      "APCLServer",
      {
          {"standard size", "pdl-media-size", nullptr, "media-size(<+002><>)"},
          {"negative code", "pdl-media-size",
           Model([](TemplateModel& m) { m.Answer("GetPCLMediaSize", -5L); }),
           "media-size(<-005><>)"},
          {"custom size", "pdl-media-size", custom(612, 792), "media-size(<+101><>)"},
          {"banner size", "pdl-media-size", banner, "media-size(<+002><[media-size-perf-skip]>)"},
          {"perf skip full", "pdl-media-size-perf-skip-full", nullptr,
           "media-size-perf-skip-full()"},
          {"no width and height for a standard size", "pdl-paper-width-height", nullptr, ""},
          {"custom width and height at 600 x 300", "pdl-paper-width-height", custom(612, 792),
           "paper-width-height(<" + B({0x13, 0xEC}) + "><" + B({0x0C, 0xE4}) + ">)"},
          {"code 101 from the model", "pdl-paper-width-height",
           Model([](TemplateModel& m) { m.Answer("GetPCLMediaSize", 101L); }),
           "paper-width-height(<" + B({0x13, 0xEC}) + "><" + B({0x0C, 0xE4}) + ">)"},
          {"a width above 65535 is FF FF", "pdl-paper-width-height", custom(8000, 792),
           "paper-width-height(<" + B({0xFF, 0xFF}) + "><" + B({0x0C, 0xE4}) + ">)"},
          {"a negative width is 00 00", "pdl-paper-width-height", custom(-10, 792),
           "paper-width-height(<" + B({0, 0}) + "><" + B({0x0C, 0xE4}) + ">)"},
          {"margins not asked", "pdl-set-margins", nullptr, ""},
          {"margins for a banner", "pdl-set-margins", banner, "set-margins(<0>)"},
          {"margins the model needs", "pdl-set-margins",
           Model([](TemplateModel& m) { m.Answer("GetNeedsToSendMargins", true); }),
           "set-margins(<0>)"},
          {"media type", "pdl-media-type", nullptr, "media-type(<4>)"},
          {"negative media type", "pdl-media-type",
           Model([](TemplateModel& m) { m.Answer("GetPCLMediaTypeForPrinter", -3L); }),
           "media-type(<-3>)"},
          {"media sub-type: low 16 bits", "pdl-media-type-sub-type", nullptr,
           "media-type-sub-type(<" + B({1, 2}) + ">)"},
          {"source of a banner", "pdl-media-source", banner,
           "media-source(<[media-source-tray-one-banner]>)"},
          {"Tray1", "pdl-media-source", nullptr, "media-source(<[media-source-tray-one]>)"},
          {"Tray2", "pdl-media-source", source("Tray2"), "media-source(<[media-source-tray-two]>)"},
          {"Hagaki", "pdl-media-source", source("Hagaki"), "media-source(<[media-source-hagaki]>)"},
          {"ManualFeed", "pdl-media-source", source("ManualFeed"),
           "media-source(<[media-source-manual-feed]>)"},
          {"RearManualFeed", "pdl-media-source", source("RearManualFeed"),
           "media-source(<[media-source-manual-feed]>)[media-source-auto-pick-disabled]"},
          {"Autoselect", "pdl-media-source", source("Autoselect"),
           "media-source(<[media-source-auto-select]>)"},
          {"AutoSelect is no source name", "pdl-media-source", source("AutoSelect"),
           "media-source(<[media-source-tray-one]>)"},
          {"UpperThenLower", "pdl-media-source", source("UpperThenLower"),
           "media-source(<[media-source-upper-then-lower]>)[media-source-auto-pick]"},
          {"LowerThenUpper", "pdl-media-source", source("LowerThenUpper"),
           "media-source(<[media-source-lower-then-upper]>)[media-source-auto-pick]"},
          {"PhotoTray", "pdl-media-source", source("PhotoTray"),
           "media-source(<[media-source-photo-tray]>)[media-source-auto-pick]"},
          {"CDTray", "pdl-media-source", source("CDTray"),
           "media-source(<[media-source-cd-tray]>)[media-source-auto-pick-disabled]"},
          {"SpecialTray", "pdl-media-source", source("SpecialTray"),
           "media-source(<[media-source-manual-feed]>)[media-source-auto-pick-disabled]"},
          {"another name", "pdl-media-source", source("Tray9"),
           "media-source(<[media-source-tray-one]>)"},
          {"preload fills the source template", "pdl-media-source-preload", nullptr,
           "media-source(<[media-source-preload]>)"},
          {"auto pick", "pdl-media-source-auto-pick", nullptr, "[media-source-auto-pick]"},
          {"dry time without persistence", "pdl-ink-dry-time", dry(5, false), ""},
          {"dry time 30", "pdl-ink-dry-time", dry(30, true), "ink-dry-time(<" + B({30}) + ">)"},
          {"dry time 31", "pdl-ink-dry-time", dry(31, true), "ink-dry-time(<" + B({0}) + ">)"},
          {"dry time -15", "pdl-ink-dry-time", dry(-15, true), "ink-dry-time(<" + B({0xF1}) + ">)"},
          {"dry time -16", "pdl-ink-dry-time", dry(-16, true), "ink-dry-time(<" + B({0}) + ">)"},
          {"dry time for duplex feed 1", "pdl-ink-dry-time",
           [](TemplateModel&, JobBuilder& j) { j.Int(kJobSettingInkDryTime, 7).Duplex(1); },
           "ink-dry-time(<" + B({7}) + ">)"},
          {"duplex feed 1", "pdl-duplex-mode", Job([](JobBuilder& j) { j.Duplex(1); }),
           "[duplex-mode-automatic]"},
          {"duplex feed 2", "pdl-duplex-mode", Job([](JobBuilder& j) { j.Duplex(2); }), ""},
          {"simplex", "pdl-duplex-mode",
           Job([](JobBuilder& j) { j.Int(kJobSettingDuplexFeed, 1); }), ""},
          {"sensor asked", "pdl-media-sensor-on",
           Job([](JobBuilder& j) { j.Bool(kJobSettingMediaWidthSensor, true); }),
           "media-sensor-on()"},
          {"sensor not asked", "pdl-media-sensor-on", nullptr, ""},
          {"sensor the model lacks", "pdl-media-sensor-on",
           [](TemplateModel& m, JobBuilder& j) {
             // The job asks for the sensor and the model denies having it. Together with the two
             // rows before it this shows that both must agree before the command is sent.
             j.Bool(kJobSettingMediaWidthSensor, true);
             m.Answer("ModelSupportsAutoWidthSensor", false);
           },
           ""},
          {"oversprays of a bordered page", "pdl-full-bleed-oversprays", nullptr, ""},
          {"overspray 24 at 600 dpi", "pdl-full-bleed-oversprays",
           borderless(24, 60, PMResolution{300, 600}),
           "full-bleed-oversprays(<" + B({0, 6}) + "><" + B({0, 8}) + ">)"},
          {"overspray 30 at 600 dpi", "pdl-full-bleed-oversprays",
           borderless(30, 30, PMResolution{600, 600}),
           "full-bleed-oversprays(<" + B({0, 8}) + "><" + B({0, 8}) + ">)"},
          {"overspray above 65535", "pdl-full-bleed-oversprays",
           borderless(300000, -300, PMResolution{600, 600}),
           "full-bleed-oversprays(<" + B({0xFF, 0xFF}) + "><" + B({0, 0}) + ">)"},
          {"minimize margin unsupported", "pdl-minimize-bottom-margin", nullptr, ""},
          {"minimize margin on", "pdl-minimize-bottom-margin",
           Job([](JobBuilder& j) { j.Bool(kJobSettingMinimizeBottomMargin, true); }),
           "minimize-bottom-margin(<[minimize-bottom-margin-on]>)"},
          {"minimize margin off", "pdl-minimize-bottom-margin",
           Job([](JobBuilder& j) { j.Bool(kJobSettingMinimizeBottomMargin, false); }),
           "minimize-bottom-margin(<[minimize-bottom-margin-off]>)"},
          {"portrait", "pdl-page-orientation", nullptr,
           "page-orientation(<[page-orientation-portrait]>)"},
          {"landscape", "pdl-page-orientation",
           Job([](JobBuilder& j) { j.Int(kJobSettingPageOrientation, 1); }),
           "page-orientation(<[page-orientation-landscape]>)"},
          {"reverse portrait", "pdl-page-orientation",
           Job([](JobBuilder& j) { j.Int(kJobSettingPageOrientation, 2); }),
           "page-orientation(<[page-orientation-reverse-portrait]>)"},
          {"reverse landscape", "pdl-page-orientation",
           Job([](JobBuilder& j) { j.Int(kJobSettingPageOrientation, 3); }),
           "page-orientation(<[page-orientation-reverse-landscape]>)"},
          {"another orientation", "pdl-page-orientation",
           Job([](JobBuilder& j) { j.Int(kJobSettingPageOrientation, 7); }),
           "page-orientation(<[page-orientation-portrait]>)"},
      });
}

// Most rows here check how the data format block is put together for each set of installed pens;
// the rest cover resolution, raster width, flushing and plain templates. The loop at the end is
// kept out of the table because it passes a parameter dictionary to Run.
TEST_F(PCLServerFixture, RasterKeys) {
  // One six-byte entry of the data format block: three 16-bit values, high byte first. 0x0258 is
  // 600, given twice, then 2; the colour entry has 0x012C, which is 300, twice, then 4.
  std::string const black600 = B({2, 0x58, 2, 0x58, 0, 2});
  std::string const colour300 = B({1, 0x2C, 1, 0x2C, 0, 4});
  // The product type defaults to 1, and only the kInstalledPens6 row overrides it, with 26. The
  // answer is set in each of these rows, so none of them leans on the product type the fixture
  // starts with.
  auto pens = [](InstalledPensType p, long product = 1) {
    return Model([p, product](TemplateModel& m) {
      m.Answer("GetPensInUseForJob", p).Answer("GetOrvProductType", product);
    });
  };
  // Repeats an entry n times, so that a row shows the number of colour entries instead of spelling
  // out their bytes. It works on std::string throughout because the entries contain zero bytes.
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // The first marker of the data format is the byte length of the second: a two-byte head, whose
  // second byte is the number of entries, plus six bytes an entry. Pens 2 has four entries, so 2 +
  // 4 * 6 = 26; pens 8 has ten, so 62. Order matters too: pens 8 expects a second black entry
  // after the first five colour ones, not next to the first black. Pens 1 and 4 have no black
  // entry, and the value 9, cast from outside the tested types, gives nothing.
  Check("APCLServer",
        {
            {"pens 2", "pdl-raster-data-format", nullptr,
             "raster-data-format(<26><" + B({2, 4}) + black600 + times(colour300, 3) + ">)"},
            {"pens 0", "pdl-raster-data-format", pens(kInstalledPens0),
             "raster-data-format(<8><" + B({2, 1}) + black600 + ">)"},
            {"pens 1", "pdl-raster-data-format", pens(kInstalledPens1),
             "raster-data-format(<20><" + B({2, 3}) + times(colour300, 3) + ">)"},
            {"pens 4", "pdl-raster-data-format", pens(kInstalledPens4),
             "raster-data-format(<20><" + B({2, 3}) + times(colour300, 3) + ">)"},
            {"pens 5", "pdl-raster-data-format", pens(kInstalledPens5),
             "raster-data-format(<38><" + B({2, 6}) + black600 + times(colour300, 5) + ">)"},
            {"pens 6, product 26", "pdl-raster-data-format", pens(kInstalledPens6, 26),
             "raster-data-format(<50><" + B({2, 8}) + black600 + times(colour300, 7) + ">)"},
            {"pens 8, other product", "pdl-raster-data-format", pens(kInstalledPens8),
             "raster-data-format(<62><" + B({2, 10}) + black600 + times(colour300, 5) + black600 +
                 times(colour300, 3) + ">)"},
            {"pens 9", "pdl-raster-data-format", pens(static_cast<InstalledPensType>(9)), ""},
            {"plotvera RGB", "pdl-raster-data-format-plotvera-rgb", nullptr,
             "raster-data-format-plotvera-rgb(<" + B({2, 0x58}) + "><" + B({1, 0x2C}) + ">)"},
            {"plotvera RGB above 65535", "pdl-raster-data-format-plotvera-rgb",
             Model([](TemplateModel& m) {
               // One value over the 16-bit range and one below zero, to check both limits in a
               // single row: 70000 is sent as FF FF and -1 as 00 00. Neither wraps; the low 16
               // bits of 70000 would be 0x1170.
               m.Answer("GetInputResolutionForJob", PMResolution{70000, -1});
             }),
             "raster-data-format-plotvera-rgb(<" + B({0xFF, 0xFF}) + "><" + B({0, 0}) + ">)"},
            {"resolution", "pdl-resolution", nullptr, "resolution(<600>)"},
            {"vertical skip fills the resolution template", "pdl-vertical-skip",
             Model([](TemplateModel& m) {
               // The cast makes the answer an unsigned short, where a bare 300 would be an int;
               // the L suffixes elsewhere do the same for long. The expected text carries the name
               // of the resolution template, since this key has no output under its own name.
               m.Answer("GetVertSkipUnitForPCL", static_cast<unsigned short>(300));
             }),
             "resolution(<300>)"},
            {"max raster width of the model", "pdl-max-raster-width", nullptr,
             "max-raster-width(<5100>)"},
            {"no flush buffer", "pdl-flush-raster", nullptr, ""},
            {"a model without a flush buffer size", "pdl-flush-raster", Model([](TemplateModel& m) {
               // The return type has to be written out: the body only throws, so it would
               // otherwise be deduced as void and not long. The row expects the not-found
               // exception to end as no bytes, unlike the template errors, which come back as
               // text.
               m.AnswerWith("GetRasterFlushBufferSize", []() -> long {
                 throw AOrvNotFoundException("raster-flush-buffer-size");
               });
             }),
             ""},
            {"flush buffer", "pdl-flush-raster",
             Model([](TemplateModel& m) { m.Answer("GetRasterFlushBufferSize", 1024L); }),
             std::string(1024, '\0')},
            {"raster begin", "pdl-raster-begin", nullptr, "raster-begin()"},
            {"transfer row", "pdl-raster-cmd-transfer-row", nullptr, "raster-cmd-transfer-row()"},
            {"plane size end final", "pdl-raster-plane-size-end-final", nullptr,
             "raster-plane-size-end-final()"},
            {"markers in a plain template stay", "pdl-raster-cmd-skip",
             Model([](TemplateModel& m) { m.templates["pdl-raster-cmd-skip"] = "a$%1%$"; }),
             "a$%1%$"},
        });
  // A stored width of 0 counts as no width and gives the model's 5100, the same as with no
  // dictionary; a positive one replaces it. 5120 differs from the model's value, so the two
  // sources cannot be mistaken for each other.
  for (const auto& [stored, expected] : std::vector<std::pair<long, std::string>>{
           {0, "max-raster-width(<5100>)"}, {5120, "max-raster-width(<5120>)"}}) {
    // Declared inside the loop so that each width starts from an empty dictionary and nothing
    // stored by the pass before can be read.
    ADictionary parameters;
    parameters.SetData(AOrvString("RasterWidth"), stored);
    EXPECT_EQ(Run("APCLServer", "pdl-max-raster-width", nullptr, &parameters), expected) << stored;
  }
}

// The born-on keys read the injectable clock and break it down in the zone
// TZ names; each instant is the local time of the case in that zone.
TEST_F(PCLServerFixture, BornOnDatesInEachZone) {
  // The offsets are written by hand, so the expected local time does not come from the same zone
  // conversion that is being tested. TZ strings count westward, hence CET-1 for a zone one hour
  // east of UTC, which is 3600 here. The rule after it starts summer time on the last Sunday of
  // March and ends it on the last Sunday of October, so the February instant uses the winter
  // offset and the July one the summer offset.
  struct Zone {
    const char* tz;
    long winter;  // seconds east of UTC
    long summer;
  } const zones[] = {{"UTC0", 0, 0}, {"CET-1CEST,M3.5.0,M10.5.0/3", 3600, 7200}};
  std::time_t const feb = 1770109507;   // 2026-02-03 09:05:07 UTC, a Tuesday
  std::time_t const july = 1784019907;  // 2026-07-14 09:05:07 UTC, a Tuesday
  for (const Zone& zone : zones) {
    // Has to be in place before the first Run of the pass, because the zone is applied when a
    // born-on key is answered. It stays in force for both the winter and the summer instant.
    orv_test::EnvironmentScope tz("TZ", zone.tz);
    {
      // Taking the offset away moves the instant so that the local clock reads 09:05:07 in either
      // zone. For CET that is 08:05:07 UTC, so a handler that formatted UTC would pass the first
      // zone and fail the second. The block ends this clock before the July one is set.
      APCLClock::Scope clock(feb - zone.winter);
      EXPECT_EQ(Run("APCLServer", "pdl-pjl-born-on-date", nullptr),
                "pjl-born-on-date(<20260203090507>)")
          << zone.tz;
      // The PCL form sends binary bytes, not digits: the year goes as 2026 - 2000 = 26, then the
      // month 2, and the last three are the hour, minute and second, 9, 5 and 7. Both sides pass
      // through Show, so like is compared with like.
      EXPECT_EQ(Show(Run("APCLServer", "pdl-pcl-born-on-date", nullptr)),
                Show("pcl-born-on-date(<" + B({26}) + "><" + B({2}) + "><" + B({3}) + "><" +
                     B({3}) + "><" + B({9}) + "><" + B({5}) + "><" + B({7}) + ">)"))
          << zone.tz;
      // Same clock and zone as above, with only the model's support switched off, so the empty
      // result can come from nothing but that answer.
      EXPECT_EQ(Run("APCLServer", "pdl-pcl-born-on-date",
                    Model([](TemplateModel& m) { m.Answer("ModelSupportsBornOnDate", false); })),
                "")
          << zone.tz;
    }
    // In the CET zone this is 07:05:07 UTC, two hours behind the expected local time. Using the
    // winter offset all year would print 08 for the hour, which is what this second instant is
    // there to catch.
    APCLClock::Scope clock(july - zone.summer);
    EXPECT_EQ(Run("APCLServer", "pdl-pjl-born-on-date", nullptr),
              "pjl-born-on-date(<20260714090507>)")
        << zone.tz;
  }
}

// Every key of the servers' table, and the UTC born-on key that no server
// registers.
std::vector<std::string> FixtureKeys() {
  // The unregistered key comes first and the two tables follow as they stand. Nothing is dropped
  // for being listed twice, so the totals checked below count table entries, and a new entry that
  // gives bytes changes them.
  std::vector<std::string> keys = {kUnregisteredBornOnKey};
  for (const APCLCommandKey& k : kPCLCommandKeys) keys.push_back(k.key);
  for (const APCLCommandKey& k : kTVXPCLCommandKeys) keys.push_back(k.key);
  return keys;
}

// Every key has its handler: with every condition met each gives bytes;
// the keys of the TVX server and the sub-keys give nothing.
TEST_F(PCLServerFixture, RegistersItsKeys) {
  // One arrangement has to satisfy all the conditional keys at once, because the loop runs every
  // key with it. A new key whose handler depends on a setting needs that setting added here, or it
  // is reported as giving nothing.
  const Arrange everything = [](TemplateModel& m, JobBuilder& j) {
    // The size is custom, borderless and banner at the same time, a mix no single row above uses:
    // custom is for the paper width and height, borderless for the oversprays, and banner for the
    // banner form feed and the margins. Duplex feed 1 serves both the duplex mode and the dry
    // time.
    j.Size("Banner", 612, 5000, true, true, true)
        .Duplex(1)
        .Bool(kJobSettingMediaWidthSensor, true)
        .Bool(kJobSettingMinimizeBottomMargin, true);
    // Any size above zero would do. The flush bytes are zeros, so the loop judges a result by its
    // length and not by its text.
    m.Answer("GetRasterFlushBufferSize", 4L);
  };
  int handled = 0;
  for (const std::string& key : FixtureKeys()) {
    std::string const result = Run("APCLServer", key.c_str(), everything);
    // Picks out the keys this server must leave unanswered. The hyphen at the end of born-on-date-
    // matters: without it the PJL and PCL born-on keys, which end right there and are answered,
    // would match as well. The rgb data format is compared whole for the same reason, so that the
    // plotvera one is not caught.
    const bool tvx =
        key.find("born-on-date-") != std::string::npos ||
        key.find("brindware") != std::string::npos || key.find("-on-off") != std::string::npos ||
        key.find("zarro") != std::string::npos || key.find("dynamic") != std::string::npos ||
        key == "pdl-flip-vertical" || key == "pdl-color-mode" || key == "pdl-quiet-mode" ||
        key.find("-krgb") != std::string::npos || key == "pdl-raster-data-format-rgb";
    // Checks both directions: a listed key that gives bytes fails, and so does an unlisted one
    // that gives none. It is an EXPECT, so one bad key does not hide those after it.
    EXPECT_EQ(result.empty(), tvx) << key << ": " << Show(result);
    handled += result.empty() ? 0 : 1;
  }
  // The loop only sees keys that are in the tables, so it would still pass if an entry were
  // removed. The fixed total catches that, and has to be changed along with the tables.
  EXPECT_EQ(handled, 59);
  // Names that look like keys but have no handler give no bytes and no error. The perf-skip one
  // appears above as a marker inside the media size command, yet asking for it directly yields
  // nothing.
  for (const char* unregistered :
       {"pdl-pcl-reset", "pdl-pjl-job-name", "pdl-media-size-perf-skip"}) {
    EXPECT_EQ(Run("APCLServer", unregistered, nullptr), "") << unregistered;
  }
  // The TVX server keeps them all and adds its sixteen (the resource
  // packets throw until they exist; the UTC born-on key stays unregistered).
  const Arrange tvx = [everything](TemplateModel& m, JobBuilder& j) {
    // Runs the shared arrangement first and then adds to it, so both servers are asked under the
    // same conditions apart from quiet mode, which only this second pass turns on.
    everything(m, j);
    j.Bool(kJobSettingQuietMode, true);
  };
  // The counter is used again and must start from zero, or the 59 from the first server would be
  // added to this total.
  handled = 0;
  for (const std::string& key : FixtureKeys()) {
    std::string const result = Run("ATVXPCLServer", key.c_str(), tvx);
    // The only key allowed to stay empty here; any other empty result means a handler is missing
    // or its condition is not met by the arrangement.
    const bool open = key == "pdl-born-on-date-gmt";
    EXPECT_EQ(result.empty(), open) << key;
    handled += result.empty() ? 0 : 1;
  }
  // 59 keys from the plain server and the 16 added ones make 75. With the single unanswered key,
  // the list holds 76 entries.
  EXPECT_EQ(handled, 75);
}

}  // namespace
}  // namespace pcl_test
