// The model classes behind the dispatch: every product id's class and
// ownership, and each class's own operations on the simulated scanner
// (the reduced opening, the matrices sent, the lamp property, the fixed
// rotation, the geometry refused while closed and its lists).
#include <gtest/gtest.h>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/device/models/CKembraGravin.h"
#include "scanner/device/models/CKembraPradel.h"
#include "scanner/device/models/CKembraWendrak.h"
#include "scanner/device/models/ModelClass.h"
#include "scanner/device/models/ModelMatrices.h"
#include "scanner/device/models/tests/ModelFixture.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using namespace orv_models_test;
using namespace kembra_result;
using orv::scandevice::models::InfoOf;
using orv::scandevice::models::ModelClassForProduct;

constexpr std::uint16_t kPradel = 0x0401, kTirrow = 0x0441, kGravin = 0x0461, kTibbard = 0x04A1,
                        kSutelo = 0x0421;

TEST(ModelDispatchObjects, EachIdMakesANewObjectOfItsClass) {
  TScanMacKembra dispatch;
  KembraPtr driver;
  // An id without a class is no error to the dispatch: the result is still 0 and only the empty
  // pointer tells the caller.
  EXPECT_EQ(dispatch.OpenMacKembra(0x0400, &driver), 0);
  EXPECT_EQ(driver, nullptr);
  std::set<const IKembra*> seen;
  // Keeps every object alive until the end. If one were destroyed in the loop, the next could be
  // allocated at the same address, and the set would report it as a repeat.
  std::vector<KembraPtr> kept;
  for (const OrvScannerProduct& product : kOrvScannerProducts) {
    SCOPED_TRACE(product.productId);
    ASSERT_EQ(dispatch.OpenMacKembra(product.productId, &driver), 0);
    ASSERT_NE(driver, nullptr);
    // The identifier is compared by value with the class table, and the name below with the
    // product table, so both tables have to agree on the id's class.
    EXPECT_EQ(*ClassIdOf(driver.get()), *InfoOf(*ModelClassForProduct(product.productId)).classId);
    EXPECT_STREQ(ClassNameOf(driver.get()), product.modelClass);
    EXPECT_TRUE(seen.insert(driver.get()).second);
    kept.push_back(std::move(driver));
  }
  // Two calls for one id: two objects; an unknown id after a known one:
  // nothing, not the object made last.
  KembraPtr first, second;
  dispatch.OpenMacKembra(kPradel, &first);
  dispatch.OpenMacKembra(kPradel, &second);
  EXPECT_NE(first.get(), second.get());
  // second still holds a Pradel here; the unknown id has to destroy that object and leave null,
  // while first keeps its own.
  dispatch.OpenMacKembra(0x050B, &second);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(first, nullptr);
}

class ModelClassTest : public ModelFixture {};

TEST_F(ModelClassTest, ThePradelOpeningBindsOnlyItsEntries) {
  Device device;
  device.entries = Key("colorMatrix") + Dict("") + Key("deviceProfile") +
                   Dict(Key("text") + Text("VERSION\n9\n")) + Key("eventNotify") + Dict("") +
                   Key("resolution") + Dict("") + Key("resCCD") + Dict("") + Key("feederDetail") +
                   Dict("") + Key("templates") + Dict("") + Key("dither") + Dict("") +
                   Key("convolution") + Dict("");
  // The script offers all of these interfaces, so one without any call in the journal was left
  // alone by the class and was not simply absent.
  ASSERT_EQ(Open(kPradel, device), 0);
  for (const char* unused : {"colorMatrix.", "deviceProfile.", "eventNotify.", "resolution.",
                             "resCCD.", "feederDetail.", "templates."}) {
    const auto calls = DriverCalls();
    // The name with its dot is matched at the start of a line, so any operation of that interface
    // counts as a use.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [&](const std::string& line) {
      return line.rfind(unused, 0) == 0;
    })) << unused;
  }
  // The convolution interface is bound: describing it is the first use.
  EXPECT_NE(Kembra().setConvolutionMatrix(), kInvalidArgument);
  // A single describe in the whole session shows that the opening did not describe the kernel
  // already. A missing interface would have answered kInvalidArgument without one.
  EXPECT_EQ(Calls("convolution.describe").size(), 1u);
}

// A Pradel whose scan parameters the test sets.
struct Pradel : CKembraPradel {
  using CKembra::fDitherThreshold;
  using CKembra::fScanParams;
};

std::string DitherText(int which) {
  const auto bytes = orv::scandevice::models::DitherMatrix(which);
  std::string text = "matrix=";
  for (int i = 0; i < 64; ++i) {
    // Joins four bytes to one number, the lowest byte first: the bytes 1, 2, 0, 0 give 1 + 2 * 256
    // = 513. The 256 bytes of a matrix become 64 numbers, the form in which the journal shows
    // them.
    text.append(i == 0 ? "" : ",")
        .append(std::to_string(bytes[i * 4] | bytes[i * 4 + 1] << 8 | bytes[i * 4 + 2] << 16 |
                               bytes[i * 4 + 3] << 24));
  }
  // The space closes the last number; without it a matrix ending in 12 would also match a line
  // ending in 123.
  return text + " ";
}

TEST_F(ModelClassTest, DitherAndConvolutionBytesSent) {
  Device device;
  device.entries =
      Key("dither") +
      Dict(Key("info") +
           Dict(Key("kind") + Int(2) + Key("flags") + Int(1) + Key("maxValue") + Int(255))) +
      Key("convolution") + Dict(Key("info") + Dict(Key("kind") + Int(1) + Key("count") + Int(9)));
  Pradel* pradel = OpenAs<Pradel>(kPradel, device);
  ASSERT_NE(pradel, nullptr);
  struct Row {
    std::uint32_t mode, options;
    std::int32_t threshold;
    int matrix;  // -1: none sent
  };
  // A matrix goes out only for black and white with dithering on and preview off. The threshold
  // then picks it: 125 gives matrix 0, 160 gives 2 and 201 gives 4. The other rows send nothing
  // and still answer 0.
  for (const Row& row : {Row{T_COLOR, T_OPTION_DITHER, 160, -1}, Row{T_GREYSCALE, 8, 160, -1},
                         Row{T_BW, T_OPTION_DITHER, 160, 2}, Row{T_BW, T_OPTION_DITHER, 125, 0},
                         Row{T_BW, T_OPTION_DITHER, 201, 4},
                         Row{T_BW, T_OPTION_DITHER | T_OPTION_PREVIEW, 160, -1}}) {
    SCOPED_TRACE(std::to_string(row.mode) + " " + std::to_string(row.options) + " " +
                 std::to_string(row.threshold));
    pradel->fScanParams.ScanMode = row.mode;
    pradel->fScanParams.ScanOptions = row.options;
    pradel->fDitherThreshold = row.threshold;
    // The journal grows through the whole test, so each row is measured against the loads already
    // in it.
    const std::size_t before = Calls("dither.load").size();
    ASSERT_EQ(pradel->setDitherMatrix(), 0);
    const auto loads = Calls("dither.load");
    if (row.matrix < 0) {
      EXPECT_EQ(loads.size(), before);
    } else {
      ASSERT_EQ(loads.size(), before + 1);
      EXPECT_NE(loads.back().find(DitherText(row.matrix)), std::string::npos) << loads.back();
    }
  }

  // The kernel: sharpening after a snap above 1200 dpi down, else the
  // identity.
  struct Kernel {
    double r;
    const char* sent;
  };
  // Both kernels keep an even area as bright as it was: the sharpening numbers add up to 4, the
  // number after the slash, and those of the identity to 1.
  for (const Kernel& k : {Kernel{2400,
                                 "kernel1=0,0,-1,1,4,1,-1,0,0/4 kernel2=0,0,-1,1,4,1,-1,0,0/4 "
                                 "kernel3=0,0,-1,1,4,1,-1,0,0/4"},
                          Kernel{1200,
                                 "kernel1=0,0,0,0,1,0,0,0,0/1 kernel2=0,0,0,0,1,0,0,0,0/1 "
                                 "kernel3=0,0,0,0,1,0,0,0,0/1"}}) {
    _GEOM_CONTROL g{};
    g.extentX = g.extentY = 300;
    g.width = g.height = static_cast<std::int32_t>(k.r);
    g.maxExtentX = g.maxExtentY = 3000;
    g.minResX = g.minResY = 50;
    g.maxResX = g.maxResY = 4800;
    std::uint8_t scaled = 0, filter = 0;
    // The order matters: setConvolutionMatrix takes no arguments and chooses the kernel from what
    // the last initGeom decided. For 2400 dpi that is the sharpening one, for 1200 the identity.
    ASSERT_EQ(pradel->initGeom(&g, 0, &scaled, &filter), 0);
    ASSERT_EQ(pradel->setConvolutionMatrix(), 0);
    const auto loads = Calls("convolution.load");
    ASSERT_FALSE(loads.empty());
    EXPECT_NE(loads.back().find(std::string("kind=1 count=9 ") + k.sent), std::string::npos)
        << loads.back();
  }
}

// The index of the first driver call of the operation; -1: none.
std::ptrdiff_t FirstCall(const std::vector<std::string>& calls, const std::string& operation) {
  // Only a match at position 0 counts, and the space after the name keeps an operation from
  // matching a longer one that starts with the same letters.
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(operation + " ", 0) == 0) return std::ptrdiff_t(i);
  return -1;
}

// The scan's start comes after the dither matrix and the kernel are
// loaded, and never when the bundle describes either differently.
TEST_F(ModelClassTest, TheScanStartsOnlyAfterTheMatricesAreLoaded) {
  const auto dither = [](int kind) {
    return Key("dither") + Dict(Key("info") + Dict(Key("kind") + Int(kind) + Key("flags") + Int(1) +
                                                   Key("maxValue") + Int(255)));
  };
  const auto convolution = [](int count) {
    return Key("convolution") +
           Dict(Key("info") + Dict(Key("kind") + Int(1) + Key("count") + Int(count)));
  };
  struct Row {
    const char* what;
    std::string entries;
    IKembra::Result result;
    // Kept apart from the result because the last row fails after the dither matrix has already
    // been sent.
    bool ditherLoaded;
  };
  // Kind 2 for the dither matrix and a count of 9 for the kernel are what this model takes. The
  // dither matrix is checked and loaded first, so a wrong kind there stops everything, while a
  // kernel of 25 is refused only once the matrix is loaded.
  const Row rows[] = {
      {"both described as this model takes them", dither(2) + convolution(9), 0, true},
      {"a dither matrix of another kind", dither(3) + convolution(9), kProgrammer, false},
      {"a kernel of another size", dither(2) + convolution(25), kProgrammer, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Device device;
    device.deviceInfo = Key("flags2") + Int(8);
    device.entries = row.entries;
    ASSERT_EQ(Open(kPradel, device), 0);
    // A dithered black-and-white scan at threshold 160.
    ASSERT_EQ(Prepare(_SCAN_PROPS_4{}, {kColorChannelGrey, 1, 160}), 0);
    // Opening and preparing have written calls of their own; cutting the list at this count leaves
    // just those made by finalScanInit, so the indexes below show their order.
    const std::size_t before = DriverCalls().size();
    EXPECT_EQ(fDriver->finalScanInit(), row.result);
    auto calls = DriverCalls();
    calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(before));
    const std::ptrdiff_t ditherAt = FirstCall(calls, "dither.load"),
                         kernelAt = FirstCall(calls, "convolution.load"),
                         startAt = FirstCall(calls, "scanner.startScan");
    ASSERT_EQ(ditherAt >= 0, row.ditherLoaded);
    if (row.ditherLoaded) {
      EXPECT_NE(calls[std::size_t(ditherAt)].find(DitherText(2)), std::string::npos);
    }
    // A refusal of either matrix ends the set-up, so neither a kernel nor the start of the scan
    // reaches the device.
    if (row.result < 0) {
      EXPECT_EQ(kernelAt, -1);
      EXPECT_EQ(startAt, -1);
    } else {
      // FirstCall gives -1 for an absent call, so being greater than ditherAt proves that the
      // kernel was loaded as well as that it came later. The check on startAt works the same way.
      ASSERT_GT(kernelAt, ditherAt);
      // Prepare asks for 100 by 100 dpi by default, far below 1200, so no snap down takes place
      // and the identity is sent.
      EXPECT_NE(calls[std::size_t(kernelAt)].find("kernel1=0,0,0,0,1,0,0,0,0/1 "),
                std::string::npos)
          << calls[std::size_t(kernelAt)];
      EXPECT_GT(startAt, kernelAt);
    }
    // Ending the scan has to succeed after a refused start too, before the next row opens a new
    // driver.
    EXPECT_EQ(fDriver->scanTerm(), 0);
  }
}

TEST_F(ModelClassTest, AMissingOrDifferentInterfaceIsRefused) {
  ASSERT_EQ(Open(kPradel), 0);
  // Without the entry in the bundle there is no interface to ask, which gives kInvalidArgument.
  // Below, the interface exists but describes kind 2 where this model takes kind 1, which gives
  // kProgrammer and sends no kernel.
  EXPECT_EQ(Kembra().setConvolutionMatrix(), kInvalidArgument);
  Device device;
  device.entries =
      Key("convolution") + Dict(Key("info") + Dict(Key("kind") + Int(2) + Key("count") + Int(9)));
  ASSERT_EQ(Open(kPradel, device), 0);
  EXPECT_EQ(Kembra().setConvolutionMatrix(), kProgrammer);
  EXPECT_TRUE(Calls("convolution.load").empty());
}

TEST_F(ModelClassTest, GravinOffersNoMatrixYetLoadsTheIdentity) {
  Device device;
  device.entries = Key("colorMatrix") + Dict("");
  ASSERT_EQ(Open(kGravin, device), 0);
  // Starts at 1 so that the 0 checked below must have been written by the call.
  std::uint8_t available = 1;
  EXPECT_EQ(fDriver->HWMatrixAvail(&available), 0);
  EXPECT_EQ(available, 0);
  // Although HWMatrixAvail has just answered 0, setRGBMatrix still uses the bound interface and
  // succeeds; what it sends leaves the colours as they are.
  EXPECT_EQ(Kembra().setRGBMatrix(), 0);
  const auto loads = Calls("colorMatrix.load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_NE(loads[0].find("matrix=1,0,0,0,1,0,0,0,1 "), std::string::npos) << loads[0];
}

TEST_F(ModelClassTest, TirrowAsksTheLampProperty) {
  Device device;
  // One scripted value serves both queries: 2 does not count as lit for the flatbed but does for
  // the adapter, which is why only the adapter's lamp is switched on.
  device.entries = Key("properties") + Dict(Key("number") + Dict(Key("CurrentLampOn") + Int(2))) +
                   Key("adapter") + Dict("");
  // The opening asks for the flatbed's lamp (not lit), then the adapter's
  // (lit, and switched on).
  ASSERT_EQ(Open(kTirrow, device), 0);
  EXPECT_EQ(Calls("properties.number").size(), 2u);
  EXPECT_EQ(Calls("adapter.lampOn").size(), 1u);
  EXPECT_TRUE(Calls("scanner.lampOn").empty());
}

TEST_F(ModelClassTest, GravinBindsTheDitherInterfaceAtOpening) {
  // Opens up the protected fields that setDitherMatrix reads, so the test can ask for a dithered
  // scan without going through the whole set-up.
  struct Gravin : CKembraGravin {
    using CKembra::fDitherThreshold;
    using CKembra::fScanParams;
  };
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "with the interface" : "without");
    Device device;
    if (present) {
      device.entries =
          Key("dither") + Dict(Key("info") + Dict(Key("kind") + Int(2) + Key("flags") + Int(1) +
                                                  Key("maxValue") + Int(255)));
    }
    Gravin* gravin = OpenAs<Gravin>(kGravin, device);
    ASSERT_NE(gravin, nullptr);
    gravin->fScanParams.ScanMode = T_BW;
    gravin->fScanParams.ScanOptions = T_OPTION_DITHER;
    gravin->fDitherThreshold = 140;
    const std::size_t before = Calls("dither.load").size();
    // The mode, the option and the threshold call for a matrix in both passes. Without the
    // interface, setDitherMatrix answers kInvalidArgument and nothing is loaded.
    EXPECT_EQ(gravin->setDitherMatrix(), present ? 0 : kInvalidArgument);
    EXPECT_EQ(Calls("dither.load").size(), before + (present ? 1 : 0));
  }
}

TEST_F(ModelClassTest, WendrakAnswersTheImageTypeFailure) {
  struct Wendrak : CKembraWendrak {
    Result maxPixelDepth(std::uint8_t, std::uint8_t, std::uint8_t* depth) override {
      // Counts the queries to show that a refused image type ends initImtyp before the depth is
      // asked for.
      ++fDepthQueries;
      *depth = 16;
      return 0;
    }
    int fDepthQueries = 0;
  };
  Wendrak* wendrak = OpenAs<Wendrak>(0x0481);
  ASSERT_NE(wendrak, nullptr);
  _IMAGE_TYPE type{};
  _IMAGE_TYPE base{};
  // The qualified call runs the base class's version alone. Its failure is the value that the
  // override has to return unchanged for an equal, zeroed image type.
  const IKembra::Result refused = static_cast<CKembra*>(wendrak)->CKembra::initImtyp(&base);
  if (refused < 0) {
    EXPECT_EQ(wendrak->initImtyp(&type), refused);
    EXPECT_EQ(wendrak->fDepthQueries, 0);
  }
  std::uint8_t needs = 0;
  EXPECT_EQ(wendrak->needsGammaTable(&needs), 0);
  // needs began at 0, so the call itself wrote the 1.
  EXPECT_EQ(needs, 1);
}

TEST_F(ModelClassTest, GravinFiltersThroughInitGeom2) {
  ASSERT_EQ(Open(kGravin), 0);
  struct Row {
    std::int32_t r;
    std::uint8_t filter;
    HIGH_RES_FILTER highRes;
  };
  // initGeom can report only one kind of filter: at 2000 it sets its flag and initGeom2 says kind
  // 2, but at 3000 the flag stays 0 while initGeom2 says kind 4. At 1000 neither reports a filter.
  for (const Row& row : {Row{2000, 1, kHighResFilterKind2}, Row{3000, 0, kHighResFilterKind4},
                         Row{1000, 0, kHighResFilterNone}}) {
    SCOPED_TRACE(row.r);
    _GEOM_CONTROL g{};
    g.extentX = g.extentY = 300;
    g.width = g.height = row.r;
    g.maxExtentX = g.maxExtentY = 3000;
    g.minResX = g.minResY = 50;
    g.maxResX = g.maxResY = 4800;
    // Copied before the first call, since initGeom changes the geometry and initGeom2 has to start
    // from the same request.
    _GEOM_CONTROL h = g;
    std::uint8_t scaled = 0, filter = 7;
    HIGH_RES_FILTER highRes = kHighResFilterNone;
    ASSERT_EQ(fDriver->initGeom(&g, 0, &scaled, &filter), 0);
    ASSERT_EQ(fDriver->initGeom2(&h, 0, &scaled, &highRes), 0);
    EXPECT_EQ(filter, row.filter);
    EXPECT_EQ(highRes, row.highRes);
  }
}

TEST(WendrakParameters, SixColourFlatbedColourTakesTheDeepestDepth) {
  struct Row {
    const char* what;
    std::int32_t channel;
    bool xpa, sixColour;
    std::uint32_t bits;
  };
  // All three conditions must hold: a colour channel, the flatbed and 6 colours. Then the 8 bits
  // asked for become the 16 passed as the deepest depth; if one is missing, the type keeps its 8.
  for (const Row& row : {Row{"colour", kColorChannelRGB, false, true, 16},
                         Row{"colour and infrared", kColorChannelRGBi, false, true, 16},
                         Row{"grey", kColorChannelGrey, false, true, 8},
                         Row{"on the adapter", kColorChannelRGB, true, true, 8},
                         Row{"without 6 colours", kColorChannelRGB, false, false, 8}}) {
    SCOPED_TRACE(row.what);
    _IMAGE_TYPE type{row.channel, 8, 0};
    _SCAN_PROPS_4 properties{};
    properties.useXPA = row.xpa;
    properties.use6Color = row.sixColour;
    // The function is static, so no scanner is opened. It changes the type in place and returns
    // whether it did so.
    EXPECT_EQ(CKembraWendrak::TakeSixColourDepth(type, properties, 16), row.bits == 16);
    EXPECT_EQ(type.bitsPerChannel, row.bits);
  }
}

TEST(WendrakParameters, TheAdapterScansAsThisModelDoes) {
  struct Row {
    const char* what;
    bool xpa, negative, sixColour, dustAndScratch;
    std::uint16_t x, y;
    std::uint32_t mode;
    std::uint16_t sentY;
    std::uint32_t sentMode;
  };
  // Two separate rules apply on the adapter. Negatives at 4800 fall back from T_COLOR_T5R to
  // T_COLOR, but not at 2400. With 6 colours or dust and scratch, Y takes the value of X, so 2400
  // by 1200 is sent as 2400 by 2400. Without useXPA neither applies, even where the negative and
  // 6-colour flags are set.
  const Row rows[] = {
      {"negatives at 4800 in the 5-row mode", true, true, false, false, 4800, 4800, T_COLOR_T5R,
       4800, T_COLOR},
      {"positives keep the mode", true, false, false, false, 4800, 4800, T_COLOR_T5R, 4800,
       T_COLOR_T5R},
      {"negatives at 2400 keep the mode", true, true, false, false, 2400, 2400, T_COLOR_T5R, 2400,
       T_COLOR_T5R},
      {"the flatbed is left alone", false, true, true, false, 4800, 2400, T_COLOR_T5R, 2400,
       T_COLOR_T5R},
      {"6-colour: Y as X", true, false, true, false, 2400, 1200, T_COLOR, 2400, T_COLOR},
      {"dust and scratch: Y as X", true, false, false, true, 2400, 1200, T_COLOR, 2400, T_COLOR},
      {"neither: Y kept", true, false, false, false, 2400, 1200, T_COLOR, 1200, T_COLOR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SCANNER_PARAMETERS parameters{};
    parameters.XResolution = row.x;
    parameters.YResolution = row.y;
    parameters.ScanMode = row.mode;
    _SCAN_PROPS_4 properties{};
    properties.useXPA = row.xpa;
    properties.photoNegative = row.negative;
    properties.use6Color = row.sixColour;
    properties.useHW_DS = row.dustAndScratch;
    CKembraWendrak::AdjustForAdapter(parameters, properties);
    EXPECT_EQ(parameters.YResolution, row.sentY);
    EXPECT_EQ(parameters.ScanMode, row.sentMode);
  }
}

// The same rules through the scan's set-up: the parameters the device
// receives. The flatbed has no 6-colour mode, the adapter has one; the
// simulator refuses that mode once it has received it.
TEST_F(ModelClassTest, WendrakSendsItsDepthAndAdapterParameters) {
  // As a signed 32-bit number this is -2147221502, below zero like the other failures, so Prepare
  // hands it back as one.
  constexpr IKembra::Result kSixColourRefused = std::int32_t(0x80040002);
  struct Row {
    const char* what;
    bool adapter, negative, sixColour, dustAndScratch;
    std::int32_t x, y;
    const char* sent;  // of the setParameters line
    IKembra::Result result;
  };
  // The 4800 negatives go out as mode 1, which the simulator accepts, so that row ends with 0
  // although it asks for 6 colours; at 2400 the mode stays 8 and is refused. In the rows that show
  // it, method is 0 on the flatbed, 2 for positives on the adapter and 3 for negatives there.
  const Row rows[] = {
      {"6-colour flatbed colour at the deepest depth", false, false, true, false, 300, 300,
       "mode=1 options=0 bits=16 xres=300 yres=300 grey=0 method=0", 0},
      {"flatbed colour as asked", false, false, false, false, 300, 300,
       "mode=1 options=0 bits=8 xres=300 yres=300 grey=0 method=0", 0},
      {"the flatbed keeps Y", false, false, true, false, 2400, 1200, "xres=2400 yres=1200", 0},
      {"negatives at 4800 leave the 5-row mode", true, true, true, false, 4800, 4800,
       "mode=1 options=0 bits=16 xres=4800 yres=4800 grey=0 method=3", 0},
      {"negatives at 2400 keep it", true, true, true, false, 2400, 2400, "mode=8 ",
       kSixColourRefused},
      {"positives at 4800 keep it", true, false, true, false, 4800, 4800,
       "mode=8 options=0 bits=16 xres=4800 yres=4800 grey=0 method=2", kSixColourRefused},
      {"6-colour on the adapter: Y as X", true, false, true, false, 2400, 1200,
       "xres=2400 yres=2400", kSixColourRefused},
      {"dust and scratch on the adapter: Y as X", true, false, false, true, 2400, 1200,
       "mode=1 options=0 bits=16 xres=2400 yres=2400", 0},
      {"neither: Y kept", true, false, false, false, 2400, 1200, "xres=2400 yres=1200", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Device device;
    device.entries = Key("adapter") + Dict(Key("info") + Dict(Key("flags") + Int(8)));
    ASSERT_EQ(Open(0x0481, device), 0);
    _SCAN_PROPS_4 properties{};
    properties.useXPA = row.adapter;
    properties.photoNegative = row.negative;
    properties.use6Color = row.sixColour;
    properties.useHW_DS = row.dustAndScratch;
    const std::size_t before = Calls("scanner.setParameters").size();
    // Every row asks for 8 bits, so the bits=16 in some of the expected lines was put there by the
    // driver.
    EXPECT_EQ(Prepare(properties, {kColorChannelRGB, 8, 0}, row.x, row.y), row.result);
    const auto sent = Calls("scanner.setParameters");
    // Refused rows leave a line as well, because the device receives the parameters before it
    // answers; this lets the table check what was sent in both cases.
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_NE(sent.back().find(row.sent), std::string::npos) << sent.back();
    EXPECT_EQ(fDriver->scanTerm(), 0);
  }
}

TEST_F(ModelClassTest, TibbardTurnsTheAdapterImage) {
  ASSERT_EQ(Open(kTibbard), 0);
  std::uint16_t rotation = 0;
  EXPECT_EQ(fDriver->getXPARotation(&rotation), 0);
  // The script describes no adapter here, so the 180 belongs to the class and is not read from the
  // device.
  EXPECT_EQ(rotation, 180);
  EXPECT_EQ(fDriver->getXPARotation(nullptr), kNullPointer);
}

TEST_F(ModelClassTest, GeometryRefusedWhileClosedAndListsWrittenAnyway) {
  // Made by the dispatch but not opened, unlike what Open does.
  TScanMacKembra().OpenMacKembra(kSutelo, &fDriver);
  _GEOM_CONTROL g{};
  g.extentX = g.extentY = g.width = g.height = 300;
  const _GEOM_CONTROL before = g;
  std::uint8_t scaled = 7, filter = 7;
  EXPECT_EQ(fDriver->initGeom(&g, 0, &scaled, &filter), kNotOpen);
  // The refusal comes before any output is written: the geometry still equals its copy byte for
  // byte, and both flags keep their 7.
  EXPECT_EQ(std::memcmp(&g, &before, sizeof g), 0);
  EXPECT_EQ(scaled, 7);
  // Unlike initGeom, getGeomControl fills in the class's resolution lists even when it fails: five
  // entries for X and six for Y, the last of those being 4800.
  const IKembra::Result refused = fDriver->getGeomControl(&g);
  EXPECT_LT(refused, 0);
  EXPECT_EQ(g.xResListSize, 5);
  EXPECT_EQ(g.yResListSize, 6);
  EXPECT_EQ(g.yResList[5], 4800);

  ASSERT_EQ(Open(kSutelo), 0);
  // getGeomControl has written its lists into g, so the request is restored from the copy before
  // the limits are added.
  g = before;
  g.maxExtentX = g.maxExtentY = 3000;
  g.minResX = g.minResY = 50;
  g.maxResX = g.maxResY = 2400;
  EXPECT_EQ(fDriver->initGeom(&g, 0, &scaled, &filter), 0);
  // 300 is one of the listed resolutions, so it stays as asked, and scaled changes from 7 to 0.
  EXPECT_EQ(g.resX, 300);
  EXPECT_EQ(scaled, 0);
  // Open, the driver's own answer stands and the lists are the class's.
  _GEOM_CONTROL listed{};
  // The qualified call reaches the base class's version past the override. Equal results mean that
  // adding the lists does not change the answer.
  EXPECT_EQ(fDriver->getGeomControl(&listed),
            static_cast<CKembra&>(Kembra()).CKembra::getGeomControl(&g));
  EXPECT_EQ(std::vector<std::int32_t>(listed.xResList, listed.xResList + listed.xResListSize),
            (std::vector<std::int32_t>{150, 300, 600, 1200, 2400}));
  EXPECT_EQ(listed.yResListSize, 6);
}

// The simulator's script of each class (tests/scanner-sim/models) opens
// its class with the profile its base name names.
TEST_F(ModelClassTest, EachClassScriptOpensItsClass) {
  struct Row {
    const char* name;
    std::uint16_t productId;
    std::int32_t resolution;  // of the profile loaded (see below)
  };
  for (const Row& row : {Row{"CKembraPradel", 0x0401, 101}, Row{"CKembraKofran", 0x0411, 101},
                         Row{"CKembraSutelo", 0x0421, 103}, Row{"CKembraNomick", 0x0431, 103},
                         Row{"CKembraTirrow", 0x0441, 104}, Row{"CKembraDromble", 0x0451, 101},
                         Row{"CKembraGravin", 0x0461, 103}, Row{"CKembraOstrel", 0x0471, 106},
                         Row{"CKembraWendrak", 0x0481, 103}, Row{"CKembraYselle", 0x0491, 103},
                         Row{"CKembraTibbard", 0x04A1, 103}, Row{"CKembraIsko", 0x04B1, 103},
                         Row{"CKembraAio", 0x0501, 175}}) {
    SCOPED_TRACE(row.name);
    // Replaces the path set by SetUp, and must do so before the driver opens. Open would write its
    // own script to the test's folder, so the dispatch and OpenDriver are called directly instead.
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT",
             std::string(ORV_SOURCE_DIR) + "/tests/scanner-sim/models/" + row.name + ".plist");
    TScanMacKembra().OpenMacKembra(row.productId, &fDriver);
    // OpenDriver answers -1 when the dispatch has made no object, so this also catches an id
    // without a class.
    ASSERT_EQ(OpenDriver(row.productId), 0);
    EXPECT_STREQ(ClassNameOf(fDriver.get()), row.name);
    _DEFAULTS defaults{};
    ASSERT_EQ(fDriver->getDefaults(&defaults), 0);
    EXPECT_EQ(defaults.defaultPhotoResolution, row.resolution);
  }
}

// The profile each class loads: a fixture named for each expected name
// answers its own default resolution.
TEST_F(ModelClassTest, TheProfileEachClassLoads) {
  const std::string none;
  // Here the text properties exist but hold no "CCD Type", so reading it fails; with none, the
  // bundle has no properties at all. Both cases have to lead to the same profile.
  const std::string failing = Key("properties") + Dict(Key("text") + Dict(""));
  const auto ccd = [](const std::string& text) {
    return Key("properties") + Dict(Key("text") + Dict(Key("CCD Type") + Text(text)));
  };
  const auto adapter = [](const std::string& model) {
    return Key("adapter") + Dict(Key("info") + Dict(Key("model") + Text(model)));
  };
  struct Row {
    std::uint16_t productId;
    const char* model;
    std::string entries;
    std::int32_t resolution;  // the profile's: sv1234s 101, sv1234t 102, sv1234 103,
                              // sv9973n 104, sv9973t 105, sv45ab 106, svab 107,
                              // mf1001t 108, mf1001s 109
  };
  // For 0x0401 and 0x0451 exactly "Sony" gives the letter s and anything else t. 0x0411 is the
  // reverse: "Sony" gives t, while "SONY" or no answer gives s. 0x0441 uses 9973 whatever the
  // model, with n for "NEC" and t otherwise. 0x0471 joins two characters of the model to the
  // adapter's string, "4567" and "ab" making sv45ab, but drops a model as short as "4". 0x0501
  // puts no sv in front and takes t when there is no CCD text. The rest use the plain model name,
  // even when "Sony" is present.
  const Row rows[] = {
      {0x0401, "1234", ccd("Sony"), 101}, {0x0401, "1234", ccd("SONY"), 102},
      {0x0401, "1234", none, 102},        {0x0401, "1234", failing, 102},
      {0x0451, "1234", ccd("Sony"), 101}, {0x0451, "1234", ccd("NEC"), 102},
      {0x0411, "1234", ccd("SONY"), 101}, {0x0411, "1234", ccd("Sony"), 102},
      {0x0411, "1234", none, 101},        {0x0411, "1234", failing, 101},
      {0x0441, "1234", ccd("NEC"), 104},  {0x0441, "77", ccd("Sony"), 105},
      {0x0441, "1234", none, 105},        {0x0471, "4567", adapter("ab"), 106},
      {0x0471, "4", adapter("ab"), 107},  {0x0421, "1234", ccd("Sony"), 103},
      {0x0431, "1234", ccd("Sony"), 103}, {0x0461, "1234", ccd("Sony"), 103},
      {0x0481, "1234", none, 103},        {0x0491, "1234", none, 103},
      {0x04A1, "1234", none, 103},        {0x04B1, "1234", none, 103},
      {0x0501, "mf1001", none, 108},      {0x0501, "mf1001", ccd("s"), 109},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.productId) + " " + row.model + " " + row.entries);
    Device device;
    device.model = row.model;
    device.entries = row.entries;
    ASSERT_EQ(Open(row.productId, device), 0);
    _DEFAULTS defaults{};
    ASSERT_EQ(fDriver->getDefaults(&defaults), 0);
    EXPECT_EQ(defaults.defaultPhotoResolution, row.resolution);
  }
}

}  // namespace
