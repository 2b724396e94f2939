// The TVX server's own keys on the fixture model: born-on dates in two
// zones, sensor and quiet-mode switches, colour mode, data formats, the
// dynamic counter request, the keys it keeps from its base and the one it
// leaves unregistered (the resource packets have their own tests).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/tests/PCLServerTestSupport.h"
#include "tests/support/EnvironmentScope.h"

namespace pcl_test {
namespace {

// Each row gives a label, the key asked for, a setup and the expected text. A nullptr setup leaves
// the fixture's model and job as they are, and an empty expected text means the key yields no
// command at all, which differs from a command without arguments such as "brindware-begin()".
TEST_F(PCLServerFixture, TVXKeys) {
  // Shared by the mobile and the local row: one model answer has to silence both keys.
  auto noBornOn = Model([](TemplateModel& m) { m.Answer("ModelSupportsBornOnDate", false); });
  // The unsupported rows pass asked = true, so their empty result comes from the model's answer
  // and not from a job that left the sensor off.
  auto sensor = [](bool supported, bool asked) {
    // Captured by value because the returned setup runs after these parameters are gone.
    return [supported, asked](TemplateModel& m, JobBuilder& j) {
      m.Answer("ModelSupportsAutoWidthSensor", supported);
      j.Bool(kJobSettingMediaWidthSensor, asked);
    };
  };
  // The colour setting stays at 2 while the grayscale mode varies, so the rows isolate the mapping
  // of the mode: 0 gives byte 1, 1 gives 2 and 2 gives 3. The untouched job gives byte 0.
  auto gray = [](int mode) {
    return Job([mode](JobBuilder& j) {
      j.Int(kJobSettingColorMode, 2).Int(kJobSettingGrayscaleMode, mode);
    });
  };
  Check("ATVXPCLServer",
        {
            {"a base key", "pdl-media-size", nullptr, "media-size(<+002><>)"},
            {"mobile born-on unsupported", "pdl-born-on-date-mobile", noBornOn, ""},
            {"local born-on unsupported", "pdl-born-on-date-local", noBornOn, ""},
            {"gmt is not registered", "pdl-born-on-date-gmt", nullptr, ""},
            {"sensor unsupported", "pdl-media-sensor-on-off", sensor(false, true), ""},
            {"sensor on", "pdl-media-sensor-on-off", sensor(true, true),
             "media-sensor-on-off(<[media-sensor-on-off-on]>)"},
            {"sensor off", "pdl-media-sensor-on-off", sensor(true, false),
             "media-sensor-on-off(<[media-sensor-on-off-off]>)"},
            {"Quessel sensor on", "pdl-media-sensor-quessel-on-off", sensor(true, true),
             "media-sensor-quessel-on-off(<[media-sensor-quessel-on-off-on]>)"},
            {"Quessel sensor off", "pdl-media-sensor-quessel-on-off", sensor(true, false),
             "media-sensor-quessel-on-off(<[media-sensor-quessel-on-off-off]>)"},
            {"Quessel sensor unsupported", "pdl-media-sensor-quessel-on-off", sensor(false, true),
             ""},
            {"flip", "pdl-flip-vertical", nullptr, "flip-vertical(<" + B({0}) + ">)"},
            {"colour job", "pdl-color-mode", nullptr, "color-mode(<" + B({0}) + ">)"},
            {"grayscale mode 1", "pdl-color-mode", gray(1), "color-mode(<" + B({2}) + ">)"},
            {"grayscale mode 2", "pdl-color-mode", gray(2), "color-mode(<" + B({3}) + ">)"},
            {"grayscale mode 0", "pdl-color-mode", gray(0), "color-mode(<" + B({1}) + ">)"},
            {"resource begin", "pdl-brindware-begin", nullptr, "brindware-begin()"},
            {"resource end", "pdl-brindware-end", nullptr, "brindware-end()"},
            {"KRGB at 600 x 300", "pdl-raster-data-format-krgb", nullptr,
             "raster-data-format-krgb(<" + B({2, 0x58}) + "><" + B({1, 0x2C}) + "><" +
                 B({2, 0x58}) + "><" + B({1, 0x2C}) + ">)"},
            {"RGB at 600 x 300", "pdl-raster-data-format-rgb", nullptr,
             "raster-data-format-rgb(<" + B({2, 0x58}) + "><" + B({1, 0x2C}) + ">)"},
            {"RGB clamped", "pdl-raster-data-format-rgb", Model([](TemplateModel& m) {
               // Each resolution goes out as two bytes, high byte first: 600 is 02 58. 65536 is
               // one past what fits and must become FF FF, and -600 must become 00 00. Plain
               // truncation to 16 bits would give 00 00 and FD A8 instead.
               m.Answer("GetInputResolutionForJob", PMResolution{65536, -600});
             }),
             "raster-data-format-rgb(<" + B({0xFF, 0xFF}) + "><" + B({0, 0}) + ">)"},
            {"KRGB clamped", "pdl-raster-data-format-krgb", Model([](TemplateModel& m) {
               // 65535 is the largest value that fits and passes unchanged, while 1e9 is cut down
               // to it. This key sends the resolution pair twice, hence four equal fields.
               m.Answer("GetInputResolutionForJob", PMResolution{1e9, 65535});
             }),
             "raster-data-format-krgb(<" + B({0xFF, 0xFF}) + "><" + B({0xFF, 0xFF}) + "><" +
                 B({0xFF, 0xFF}) + "><" + B({0xFF, 0xFF}) + ">)"},
            {"request start", "pdl-dynamic-device-info-request-start", nullptr,
             "dynamic-device-info-request-start()"},
            {"no request stored", "pdl-dynamic-device-info-request", nullptr,
             "dynamic-device-info-request(<" + B({0}) + ">)"},
            {"quiet mode unsupported", "pdl-quiet-mode", nullptr, ""},
            {"quiet mode on", "pdl-quiet-mode",
             Job([](JobBuilder& j) { j.Bool(kJobSettingQuietMode, true); }),
             "quiet-mode(<[quiet-mode-on]>)"},
            {"quiet mode off", "pdl-quiet-mode",
             Job([](JobBuilder& j) { j.Bool(kJobSettingQuietMode, false); }),
             "quiet-mode(<[quiet-mode-off]>)"},
            {"configuration 1", "pdl-zarro-configuration-command1", nullptr,
             "zarro-configuration-command1()"},
            {"configuration 2", "pdl-zarro-configuration-command2", nullptr,
             "zarro-configuration-command2()"},
        });
}

// The request the renderer stored, as an unsigned char or any other number
// type: compared by its low 8 bits.
TEST_F(PCLServerFixture, DynamicCounterRequests) {
  struct Request {
    std::function<void(ADictionary&)> store;
    std::string expected;
  } const requests[] = {
      {[](ADictionary& d) {
         // 5 is a number the key refuses: the result is empty, not a command carrying 05.
         d.SetData(AOrvString("DynamicCounterValue"), static_cast<unsigned char>(5));
       },
       ""},
      {[](ADictionary& d) {
         // 0xC9 is 201. The next request stores -55 as a long, whose low 8 bits are 256 - 55 =
         // 201, so both must give the same command.
         d.SetData(AOrvString("DynamicCounterValue"), static_cast<unsigned char>(0xC9));
       },
       "dynamic-device-info-request(<" + B({0xC9}) + ">)"},
      {[](ADictionary& d) { d.SetData(AOrvString("DynamicCounterValue"), -55L); },
       "dynamic-device-info-request(<" + B({0xC9}) + ">)"},
      {[](ADictionary& d) {
         // The lowest nonzero request accepted here. The one after it, 0x1CA, loses its high bit
         // and counts as 0xCA.
         d.SetData(AOrvString("DynamicCounterValue"), static_cast<unsigned char>(0xC8));
       },
       "dynamic-device-info-request(<" + B({0xC8}) + ">)"},
      {[](ADictionary& d) { d.SetData(AOrvString("DynamicCounterValue"), 0x1CAL); },
       "dynamic-device-info-request(<" + B({0xCA}) + ">)"},
      {[](ADictionary& d) {
         // Refused, and so is the -1L that follows, since its low 8 bits are 0xFF too.
         d.SetData(AOrvString("DynamicCounterValue"), static_cast<unsigned char>(0xFF));
       },
       ""},
      {[](ADictionary& d) { d.SetData(AOrvString("DynamicCounterValue"), -1L); }, ""},
      {[](ADictionary& d) {
         // One past 0xCA, the highest request accepted here. The plain 0 after it is accepted and
         // gives the same command as having nothing stored.
         d.SetData(AOrvString("DynamicCounterValue"), static_cast<unsigned char>(0xCB));
       },
       ""},
      {[](ADictionary& d) { d.SetData(AOrvString("DynamicCounterValue"), 0); },
       "dynamic-device-info-request(<" + B({0}) + ">)"},
  };
  int n = 0;
  for (const Request& r : requests) {
    // A new dictionary for each request, so that no value carries over from the one before.
    ADictionary parameters;
    r.store(parameters);
    EXPECT_EQ(Show(Run("ATVXPCLServer", "pdl-dynamic-device-info-request", nullptr, &parameters)),
              Show(r.expected))
        << "request " << n++;
  }
}

// The local key must show the wall clock of the zone in force, daylight saving included, and the
// mobile key must not depend on the zone.
TEST_F(PCLServerFixture, TVXBornOnDatesInEachZone) {
  // The offsets are seconds east of UTC. A POSIX TZ string counts the other way, so "CET-1" is one
  // hour ahead, and its rules run summer time from the last Sunday of March to the last Sunday of
  // October.
  struct Zone {
    const char* tz;
    long winter;
    long summer;
  } const zones[] = {{"UTC0", 0, 0}, {"CET-1CEST,M3.5.0,M10.5.0/3", 3600, 7200}};
  std::time_t const march = 1236434700;  // 2009-03-07 14:05 UTC
  std::time_t const july = 1784019907;   // 2026-07-14 09:05:07 UTC
  for (const Zone& zone : zones) {
    // Declared outside the inner blocks so that one zone covers all three checks of the pass.
    orv_test::EnvironmentScope tz("TZ", zone.tz);
    {
      // Taking the offset off the instant keeps the expected text equal in both zones: for CET the
      // clock stands at 13:05 UTC, which is 14:05 local.
      APCLClock::Scope clock(march - zone.winter);
      EXPECT_EQ(Run("ATVXPCLServer", "pdl-born-on-date-local", nullptr),
                "born-on-date-local(<200903071405>)")
          << zone.tz;
    }
    {
      // Here CET is on summer time: 07:05:07 UTC reads 09:05 local, and a server that ignored
      // daylight saving would print 0805. The 7 seconds are dropped from the text.
      APCLClock::Scope clock(july - zone.summer);
      EXPECT_EQ(Run("ATVXPCLServer", "pdl-born-on-date-local", nullptr),
                "born-on-date-local(<202607140905>)")
          << zone.tz;
    }
    // One second after the epoch, with no offset taken off: the key sends the time count itself,
    // zero-filled to eight digits, so both zones expect the same text.
    APCLClock::Scope clock(1);
    EXPECT_EQ(Run("ATVXPCLServer", "pdl-born-on-date-mobile", nullptr),
              "born-on-date-mobile(<00000001>)")
        << zone.tz;
  }
}

}  // namespace
}  // namespace pcl_test
