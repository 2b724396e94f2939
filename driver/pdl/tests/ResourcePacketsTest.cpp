// The TVX server's resource packets: the record handed to the
// resource-download framework, and the frames of the packets it offers,
// through a stand-in framework whose offers each case sets (and through the
// framework itself for its slider packet).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/pdl/PDLServer/AProvisorCalls.h"
#include "driver/pdl/tests/PCLServerTestSupport.h"

namespace pcl_test {
namespace {

// What the stand-in framework offers per kind (resources, sliders, media
// signatures) and what it was asked.
struct Offer {
  // A default Offer counts as not offered, because Download then answers 0. `packet` supplies both
  // the size reported and the bytes copied. A non-zero `fillResult` reports failure even though
  // the bytes have already been copied.
  bool available = false;
  std::string packet;
  int fillResult = 0;
};
// The index into `offers` is the kKind of the template functions below: 0 resources, 1 sliders, 2
// signatures. `configured` and `deleted` are written during a run and read by the test afterwards.
struct StandIn {
  bool nullHandle = false;
  Offer offers[3];
  std::vector<TPVConfiguration> configured;
  int deleted = 0;
};
// The call table holds plain functions with no context argument, so they find the current case
// through this pointer. They use it unchecked, so it must be set before any of them can run.
StandIn* sStandIn = nullptr;
// Only the address is used, as the opaque handle; the value is never read.
int sHandle = 0;

// The status is 0 even when the handle is null, so a caller can notice the missing handle only by
// checking the pointer itself.
OrvResourceMgrRef Create(int32_t* status) {
  *status = 0;
  return sStandIn->nullHandle ? nullptr : reinterpret_cast<OrvResourceMgrRef>(&sHandle);
}
void Configure(OrvResourceMgrRef, const TPVConfiguration* config) {
  // Stores a copy, so the record can still be examined after the run, whatever became of the
  // caller's object.
  sStandIn->configured.push_back(*config);
}
// Making the kind a template argument gives each kind its own plain function, which is what the
// table needs.
template <int kKind>
int32_t Download(OrvResourceMgrRef) {
  return sStandIn->offers[kKind].available ? 1 : 0;
}
template <int kKind>
uint32_t Size(OrvResourceMgrRef) {
  return static_cast<uint32_t>(sStandIn->offers[kKind].packet.size());
}
template <int kKind>
int32_t Fill(OrvResourceMgrRef, void* buffer, uint32_t size) {
  // The caller must pass exactly the size that Size reported; any other gives -1 and copies
  // nothing. An empty packet skips the memcpy, so the buffer may then be null.
  const Offer& offer = sStandIn->offers[kKind];
  if (size != offer.packet.size()) return -1;
  if (size != 0) std::memcpy(buffer, offer.packet.data(), size);
  return offer.fillResult;
}
void Delete(OrvResourceMgrRef mgr) {
  EXPECT_EQ(mgr, reinterpret_cast<OrvResourceMgrRef>(&sHandle));
  ++sStandIn->deleted;
}

// The rows must stay in the order of StandIn::offers, since the expected output of the tests
// depends on which kind each row serves.
const AProvisorCalls kStandIn{Create,
                              Configure,
                              {{Download<0>, Size<0>, Fill<0>},
                               {Download<1>, Size<1>, Fill<1>},
                               {Download<2>, Size<2>, Fill<2>}},
                              Delete};

// Each template prints its argument between < and >, so a three-byte resource packet shows up as
// "resources(<3>)" followed by its bytes.
void PacketTemplates(TemplateModel& m) {
  m.templates["pdl-brindware-resource-mgr-resources"] = "resources(<$%1%$>)";
  m.templates["pdl-brindware-slider-values"] = "sliders(<$%1%$>)";
  m.templates["pdl-brindware-media-signatures"] = "signatures(<$%1%$>)";
}

class ResourcePackets : public PCLServerFixture {
 protected:
  // The job answers the record's questions; the model its own.
  static void Arrange(TemplateModel& m, JobBuilder& j) {
    // The quality takes two steps: the job's print quality is answered as 4, and the translation
    // of it as 3. The record is expected to hold the 3.
    PacketTemplates(m);
    m.Answer("GetPVProduct", 2L)
        .Answer("GetTPVMediaType", 7L)
        .Answer("GetPrintQualityForJob", static_cast<PrintQualityMode>(4))
        .Answer("GetPVQualityForPrintQuality", 3L);
    // All levels start neutral, so a case needs to set only those it is about.
    j.Int(kJobSettingPenConfiguration, 2)
        .Int(kJobSettingAMCColorMode, 0)
        .Profile(3)
        .Int(kJobSettingColorTone, 0)
        .Int(kJobSettingBrightness, 0)
        .Int(kJobSettingSaturation, 0)
        .Int(kJobSettingBlackAdjustment, 0)
        .Int(kJobSettingCyanAdjustment, 0)
        .Int(kJobSettingMagentaAdjustment, 0)
        .Int(kJobSettingYellowAdjustment, 0)
        .Int(kJobSettingInkDensity, 0);
  }
  // `job` and `model` run after Arrange, so they can override its values or take templates away.
  // `standIn` is taken by reference because the run records into it.
  std::string Packets(StandIn& standIn, const std::function<void(JobBuilder&)>& job = nullptr,
                      const std::function<void(TemplateModel&)>& model = nullptr) {
    sStandIn = &standIn;
    AProvisorCalls::Scope const scope(kStandIn);
    std::string const out =
        Run("ATVXPCLServer", "pdl-sliders-brindware", [&](TemplateModel& m, JobBuilder& j) {
          Arrange(m, j);
          if (job) job(j);
          if (model) model(m);
        });
    // Cleared so that no pointer to a test's local StandIn outlives the call.
    sStandIn = nullptr;
    return out;
  }
};

TEST_F(ResourcePackets, FramesThePacketsOffered) {
  auto offers = [](Offer resources, Offer sliders, Offer signatures) {
    StandIn s;
    s.offers[0] = resources;
    s.offers[1] = sliders;
    s.offers[2] = signatures;
    return s;
  };
  const Offer none;
  const Offer res{true, "RRR"}, sli{true, "SS"}, sig{true, "G"};
  // `failing` carries the same bytes as `res` and differs only in its fill result, so that result
  // alone must keep the kind out. `empty` is offered with size 0, unlike `none`, which is not
  // offered.
  const Offer failing{true, "RRR", 1}, empty{true, ""};
  std::string const begin = "brindware-begin()", end = "brindware-end()";
  // The StandIn in a case is not const, as each run adds its configured records and deletions to
  // it.
  struct Case {
    const char* name;
    StandIn standIn;
    std::string expected;
  } cases[] = {
      {"sliders only", offers(none, sli, none), begin + "sliders(<2>)SS" + end},
      {"all three in order", offers(res, sli, sig),
       begin + "resources(<3>)RRR" + end + begin + "sliders(<2>)SS" + end + begin +
           "signatures(<1>)G" + end},
      {"a failed fill leaves its kind out", offers(failing, sli, sig),
       begin + "sliders(<2>)SS" + end + begin + "signatures(<1>)G" + end},
      {"an empty packet is still framed", offers(none, empty, none), begin + "sliders(<0>)" + end},
      {"nothing offered", offers(none, none, none), ""},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Show(Packets(c.standIn)), Show(c.expected)) << c.name;
    // Holds for the case that offers nothing too: the framework is configured once and its handle
    // deleted once regardless of the packets.
    EXPECT_EQ(c.standIn.configured.size(), 1u) << c.name;
    EXPECT_EQ(c.standIn.deleted, 1) << c.name;
  }
}

TEST_F(ResourcePackets, NoHandleGivesNothingAndAFailureDeletesTheHandle) {
  // A slider packet is on offer here, so the empty output must come from the null handle. Neither
  // Configure nor Delete may be called without a handle.
  StandIn noHandle;
  noHandle.nullHandle = true;
  noHandle.offers[1] = Offer{true, "SS"};
  EXPECT_EQ(Packets(noHandle), "");
  EXPECT_TRUE(noHandle.configured.empty());
  EXPECT_EQ(noHandle.deleted, 0);

  // A kind template the model lacks: the error passes on, the handle goes.
  StandIn missing;
  // The template is erased after Arrange has added it, so the run fails while framing an offered
  // packet. The one deletion shows that the handle is released on the error path as well.
  missing.offers[1] = Offer{true, "SS"};
  EXPECT_EQ(Packets(missing, nullptr,
                    [](TemplateModel& m) { m.templates.erase("pdl-brindware-slider-values"); }),
            "error: no template pdl-brindware-slider-values");
  EXPECT_EQ(missing.deleted, 1);
}

TEST_F(ResourcePackets, TheRecordOfTheJob) {
  struct Case {
    const char* name;
    std::function<void(JobBuilder&)> job;
    // With profile 3, AMC mode 0 is expected to give 4 and mode 1 to give 3.
    int32_t colorSpace;
    int8_t tone, brightness, saturation, black, cyan, magenta, yellow;
    // The density is not limited like the levels: -2 is expected as 4294967294, its 32-bit
    // unsigned form.
    uint32_t density;
  } const cases[] = {
      {"plain job: profile 3 maps to 4", nullptr, 4, 0, 0, 0, 0, 0, 0, 0, 0},
      {"AMC mode 1 maps 0 whatever the profile",
       [](JobBuilder& j) { j.Int(kJobSettingAMCColorMode, 1); }, 3, 0, 0, 0, 0, 0, 0, 0, 0},
      {"levels at the bounds are kept",
       [](JobBuilder& j) {
         // -50 and 50 are both still inside the accepted range.
         j.Int(kJobSettingColorTone, -50)
             .Int(kJobSettingBrightness, 50)
             .Int(kJobSettingSaturation, 7)
             .Int(kJobSettingBlackAdjustment, -1)
             .Int(kJobSettingCyanAdjustment, 50)
             .Int(kJobSettingMagentaAdjustment, -50)
             .Int(kJobSettingYellowAdjustment, 3)
             .Int(kJobSettingInkDensity, -2);
       },
       4, -50, 50, 7, -1, 50, -50, 3, static_cast<uint32_t>(-2)},
      {"levels beyond become 0, never a wrapped byte",
       [](JobBuilder& j) {
         // -51 and 51 would fit a signed byte, so they test the range itself. 300 would wrap to 44
         // and 1000 to -24, so the 0 expected for them shows that the range is checked before
         // narrowing.
         j.Int(kJobSettingColorTone, -51)
             .Int(kJobSettingBrightness, 51)
             .Int(kJobSettingSaturation, 300)
             .Int(kJobSettingBlackAdjustment, 256)
             .Int(kJobSettingCyanAdjustment, -300)
             .Int(kJobSettingMagentaAdjustment, 1000)
             .Int(kJobSettingYellowAdjustment, -51);
       },
       4, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Nothing is offered, so the output is empty and ignored; the record is handed over all the
    // same.
    StandIn s;
    Packets(s, c.job);
    ASSERT_EQ(s.configured.size(), 1u) << c.name;
    const TPVConfiguration& r = s.configured[0];
    EXPECT_EQ(r.structureSize, 36u) << c.name;
    EXPECT_EQ(r.product, 2) << c.name;
    EXPECT_EQ(r.inkSet, 2) << c.name;  // pens 2
    EXPECT_EQ(r.media, 7) << c.name;
    EXPECT_EQ(r.quality, 3) << c.name;
    EXPECT_EQ(r.colorSpace, c.colorSpace) << c.name;
    // Widened to int, so that a mismatch prints the levels as numbers and not as characters.
    EXPECT_EQ(std::vector<int>({r.colorTone, r.brightness, r.saturation, r.blackAdjustment,
                                r.cyanAdjustment, r.magentaAdjustment, r.yellowAdjustment}),
              std::vector<int>(
                  {c.tone, c.brightness, c.saturation, c.black, c.cyan, c.magenta, c.yellow}))
        << c.name;
    EXPECT_EQ(r.padding, 0) << c.name;
    EXPECT_EQ(r.inkDensity, c.density) << c.name;
  }
}

// The framework itself always offers the slider values.
TEST_F(ResourcePackets, TheFrameworkOffersItsSliderPacket) {
  std::string const out = Run("ATVXPCLServer", "pdl-sliders-brindware", Arrange);
  std::string const head = "brindware-begin()sliders(<";
  // The packet's size is left open, as it is the framework's own. Stopping here on a mismatch also
  // guarantees that `out` is long enough for the substr below.
  ASSERT_EQ(out.compare(0, head.size(), head), 0) << Show(out);
  EXPECT_NE(out.find(">)PVSL"), std::string::npos) << Show(out);
  EXPECT_EQ(out.substr(out.size() - 15), "brindware-end()");
}

}  // namespace
}  // namespace pcl_test
