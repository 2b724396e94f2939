// The thin operations: every board property both ways, null outputs, the
// scoped ones delivering their events once after the call, the commands,
// the refusals while busy, the real values' limits and the values the
// engine keeps.

#include "scanner/engine/tests/KivraFixture.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace orv_test {
namespace {

// How a flag crosses the board.
enum class FlagForm { kByte, kZeroOne, kPut01, kInverted };

// Either pointer may be null for a property that crosses in one direction only, and FlagRows skips
// that half. A row that names no form gets kByte, where reading keeps the low byte of the board
// value and writing sends the signed byte unchanged.
struct FlagRow {
  const char* name;
  HRESULT (CKivra::*get)(std::int8_t*);
  HRESULT (CKivra::*put)(std::int8_t);
  COLLAB_MSG id;
  bool scoped;
  FlagForm form = FlagForm::kByte;
};

// Only put may be null here: IntegerRows calls get without a check, so a write-only integer would
// need a test of its own or a guard there.
struct IntRow {
  const char* name;
  HRESULT (CKivra::*get)(std::int32_t*);
  HRESULT (CKivra::*put)(std::int32_t);
  COLLAB_MSG id;
  bool scoped;
};

// As with the integers, get must be set and only put may be null. The board side of these rows is
// a fixed-point number, not a double.
struct RealRow {
  const char* name;
  HRESULT (CKivra::*get)(double*);
  HRESULT (CKivra::*put)(double);
  COLLAB_MSG id;
  bool scoped;
};

using K = CKivra;
using F = FlagForm;

// The fifth column decides how many draw events are expected, one for true and two for false, so a
// wrong value there fails the row even when its number crosses correctly. The last three rows have
// no getter and are checked by writing alone.
const FlagRow kFlags[] = {
    {"AutoResolutionEnabled", &K::get_AutoResolutionEnabled, &K::put_AutoResolutionEnabled, 20182,
     true},
    {"AutoSharpenEnabled", &K::get_AutoSharpenEnabled, &K::put_AutoSharpenEnabled, 20496, true},
    {"ShadowClipAlarm", &K::get_ShadowClipAlarm, &K::put_ShadowClipAlarm, 20011, true},
    {"HighlightClipAlarm", &K::get_HighlightClipAlarm, &K::put_HighlightClipAlarm, 20010, true},
    {"Click2SelectEnabled", &K::get_Click2SelectEnabled, &K::put_Click2SelectEnabled, 20001, true},
    {"AutoExposureEnabled", &K::get_AutoExposureEnabled, &K::put_AutoExposureEnabled, 20133, true},
    {"AutoColorEnabled", &K::get_AutoColorEnabled, &K::put_AutoColorEnabled, 20136, true},
    {"AutoThresholdEnabled", &K::get_AutoThresholdEnabled, &K::put_AutoThresholdEnabled, 20141,
     true},
    {"SelectionAspectLock", &K::get_SelectionAspectLock, &K::put_SelectionAspectLock, 20484, true},
    {"BlackIsZero", &K::get_BlackIsZero, &K::put_BlackIsZero, 20263, true},
    {"AutoTypeEnabled", &K::get_AutoTypeEnabled, &K::put_AutoTypeEnabled, 20139, true},
    {"AutoStraightenEnabled", &K::get_AutoStraightenEnabled, &K::put_AutoStraightenEnabled, 20127,
     true},
    {"AutoCropEnabled", &K::get_AutoCropEnabled, &K::put_AutoCropEnabled, 20121, true},
    {"EnhancedColorEnabled", &K::get_EnhancedColorEnabled, &K::put_EnhancedColorEnabled, 20144,
     true},
    {"NoiseReductionEnabled", &K::get_NoiseReductionEnabled, &K::put_NoiseReductionEnabled, 20207,
     true},
    {"DustAndScratchEnabled", &K::get_DustAndScratchEnabled, &K::put_DustAndScratchEnabled, 20648,
     true},
    {"HWDustAndScratchEnabled", &K::get_HWDustAndScratchEnabled, &K::put_HWDustAndScratchEnabled,
     20649, true, F::kInverted},
    {"T5RReflectiveEnabled", &K::get_T5RReflectiveEnabled, &K::put_T5RReflectiveEnabled, 20148,
     true},
    {"T5RTMAEnabled", &K::get_T5RTMAEnabled, &K::put_T5RTMAEnabled, 20149, true},
    {"KodachromeEnabled", &K::get_KodachromeEnabled, &K::put_KodachromeEnabled, 20147, true},
    {"MultiPhotoEnabled", &K::get_MultiPhotoEnabled, &K::put_MultiPhotoEnabled, 20163, true,
     F::kPut01},
    {"AutoFadedColorEnabled", &K::get_AutoFadedColorEnabled, &K::put_AutoFadedColorEnabled, 20145,
     false},
    {"RetinexEnabled", &K::get_RetinexEnabled, &K::put_RetinexEnabled, 20228, false, F::kZeroOne},
    {"UseADFDuplex", &K::get_UseADFDuplex, &K::put_UseADFDuplex, 20342, false, F::kZeroOne},
    {"ADFAvailable", &K::get_ADFAvailable, nullptr, 20337, true},
    {"ADFReady", &K::get_ADFReady, nullptr, 20336, true},
    {"XPAReady", &K::get_XPAReady, nullptr, 20339, true},
    {"ADFEnabled", &K::get_ADFEnabled, nullptr, 20338, true},
    {"XPAScanEnabled", &K::get_XPAScanEnabled, nullptr, 20340, true},
    {"Mirror", &K::get_Mirror, nullptr, 20313, true},
    {"InvertColors", &K::get_InvertColors, nullptr, 20262, true},
    {"DemoireEnabled", &K::get_DemoireEnabled, nullptr, 20347, true},
    {"PhotoNegativeEnabled", &K::get_PhotoNegativeEnabled, nullptr, 20280, true},
    {"DeepPixelEnabled", &K::get_DeepPixelEnabled, nullptr, 20205, true},
    {"PhotoNegativeCapable", &K::get_PhotoNegativeCapable, nullptr, 20343, true},
    {"HWDustAndScratchCapable", &K::get_HWDustAndScratchCapable, nullptr, 20344, true},
    {"T5RCapable", &K::get_T5RCapable, nullptr, 20345, true},
    {"HWDetectEndOfPage", &K::get_HWDetectEndOfPage, nullptr, 20604, true},
    {"ADFDuplexAvailable", &K::get_ADFDuplexAvailable, nullptr, 20631, false},
    {"ADFDuplexEnabled", &K::get_ADFDuplexEnabled, nullptr, 20632, false},
    {"HasADFDuplexSWControl", &K::get_HasADFDuplexSWControl, nullptr, 20341, false, F::kZeroOne},
    {"IsBusy", &K::get_IsBusy, nullptr, 20109, false},
    {"KodachromeAvail", &K::get_KodachromeAvail, nullptr, 20670, false},
    {"CancellationMode", nullptr, &K::put_CancellationMode, 20669, false},
    {"defaultGammaMac", nullptr, &K::put_defaultGammaMac, 20058, false},
    {"qualitySharpening", nullptr, &K::put_qualitySharpening, 20495, false},
};

// These cross as full 32-bit numbers with no conversion in either direction. Rows with a null put
// are read only, and their board value is set directly by the test.
const IntRow kInts[] = {
    {"Highlight", &K::get_Highlight, &K::put_Highlight, 20504, true},
    {"Shadow", &K::get_Shadow, &K::put_Shadow, 20505, true},
    {"WhiteLevel", &K::get_WhiteLevel, &K::put_WhiteLevel, 20032, true},
    {"BlackLevel", &K::get_BlackLevel, &K::put_BlackLevel, 20031, true},
    {"BlackWhiteThreshold", &K::get_BlackWhiteThreshold, &K::put_BlackWhiteThreshold, 20542, true},
    {"SharpenLevel", &K::get_SharpenLevel, &K::put_SharpenLevel, 20494, true},
    {"CrudeExposure", &K::get_CrudeExposure, &K::put_CrudeExposure, 20033, true},
    {"AutoCropScanType", &K::get_AutoCropScanType, &K::put_AutoCropScanType, 20131, true},
    {"HWCompressionType", &K::get_HWCompressionType, &K::put_HWCompressionType, 20598, true},
    {"LampTimeout", &K::get_LampTimeout, &K::put_LampTimeout, 20600, true},
    {"DustAndScratchLevel", &K::get_DustAndScratchLevel, &K::put_DustAndScratchLevel, 20650, true},
    {"XPATemplateNumber", &K::get_XPATemplateNumber, &K::put_XPATemplateNumber, 20655, true},
    {"Brightness", &K::get_Brightness, &K::put_Brightness, 20008, false},
    {"Contrast", &K::get_Contrast, &K::put_Contrast, 20009, false},
    {"RetinexMask", &K::get_RetinexMask, &K::put_RetinexMask, 20233, false},
    {"FinalResolution", &K::get_FinalResolution, nullptr, 20100, true},
    {"XExtentPixel", &K::get_XExtentPixel, nullptr, 20326, true},
    {"YExtentPixel", &K::get_YExtentPixel, nullptr, 20327, true},
    {"BornOnDate", &K::get_BornOnDate, nullptr, 20452, true},
    {"ScanCount", &K::get_ScanCount, nullptr, 20453, true},
    {"DefaultContoneResolution", &K::get_DefaultContoneResolution, nullptr, 20449, true},
    {"HWCompressionTypesAvailable", &K::get_HWCompressionTypesAvailable, nullptr, 20597, true},
    {"ADFType", &K::get_ADFType, nullptr, 20599, true},
    {"HWOpticalResolution", &K::get_HWOpticalResolution, nullptr, 20350, true},
    {"HWMaxResolution", &K::get_HWMaxResolution, nullptr, 20349, true},
    {"HWFlatbedXExtentPixel", &K::get_HWFlatbedXExtentPixel, nullptr, 20328, true},
    {"HWFlatbedYExtentPixel", &K::get_HWFlatbedYExtentPixel, nullptr, 20329, true},
    {"HWADFXExtentPixel", &K::get_HWADFXExtentPixel, nullptr, 20330, true},
    {"HWADFYExtentPixel", &K::get_HWADFYExtentPixel, nullptr, 20331, true},
    {"HWXPAXExtentPixel", &K::get_HWXPAXExtentPixel, nullptr, 20332, true},
    {"HWXPAYExtentPixel", &K::get_HWXPAYExtentPixel, nullptr, 20333, true},
    {"HWScannerType", &K::get_HWScannerType, nullptr, 20608, true},
    {"SpfTmaResolution", &K::get_SpfTmaResolution, nullptr, 20450, false},
    {"NumberOfPhotos", &K::get_NumberOfPhotos, nullptr, 20165, false},
    {"defaultFinalXPAResolution", &K::get_defaultFinalXPAResolution, nullptr, 20098, false},
    {"defaultFinalContoneRes", &K::get_defaultFinalContoneRes, nullptr, 20096, false},
    {"defaultFinalBinaryRes", &K::get_defaultFinalBinaryRes, nullptr, 20097, false},
    {"lineArtHistogramPixCount", &K::get_lineArtHistogramPixCount, nullptr, 20548, false},
    {"autoExposeHistoPixCount", &K::get_autoExposeHistoPixCount, nullptr, 20049, false},
};

// Values cross in 16.16 fixed point, the double times 65536. The midtone gamma is left out because
// it crosses as a plain integer and has its own test below.
const RealRow kReals[] = {
    {"Saturation", &K::get_Saturation, &K::put_Saturation, 20259, true},
    {"MidtoneHueX", &K::get_MidtoneHueX, &K::put_MidtoneHueX, 20062, true},
    {"MidtoneHueY", &K::get_MidtoneHueY, &K::put_MidtoneHueY, 20063, true},
    {"Gamma", &K::get_Gamma, &K::put_Gamma, 20059, true},
    {"PercentScale", &K::get_PercentScale, &K::put_PercentScale, 20473, true},
    {"XExtent", &K::get_XExtent, nullptr, 20324, true},
    {"YExtent", &K::get_YExtent, nullptr, 20325, true},
    {"SpfTmaScale", &K::get_SpfTmaScale, nullptr, 20636, false},
};

// Connects a recording sink for each test, so that events can be counted or compared by name. For
// a property row the order is Arm, one call of the operation, then Draws; a second operation
// between them would add its own events to the count.
class KivraPropertiesTest : public KivraTest {
 protected:
  void SetUp() override {
    KivraTest::SetUp();
    Connect(fSink);
  }

  // Every read or write of `id` reaching the double posts two board
  // messages that each raise the draw event: a scoped operation's sinks
  // hear it once, after the call; an unscoped one's twice.
  void Arm(COLLAB_MSG id) {
    // The hook ignores other ids, since an operation may touch more than its own property. It
    // posts twice because one message could not tell the two kinds apart: a scoped call merges the
    // pair into one event, while an unscoped call lets both through.
    fModel->onAccess = [this, id](COLLAB_MSG seen) {
      if (seen != id) return;
      fModel->CoPostMessage(kIMdrawRect);
      fModel->CoPostMessage(kIMdrawRect);
    };
    // Connecting the sink or setting the board value may already have recorded events. Clearing
    // here leaves only those of the call that follows.
    fSink.calls.clear();
  }
  // Removes the hook before counting, so that the Set calls preparing the next step post no draw
  // messages of their own. Arm has to be called again before the next counted operation.
  int Draws() {
    fModel->onAccess = nullptr;
    return fSink.Count("DrawRectChanged");
  }

  RecordingKivraEvents fSink;
};

// For each row the getter is tried with a null output and two board values, then the setter with
// two arguments. The expectations start from the kByte form, and the other forms overwrite the
// entries in which they differ.
TEST_F(KivraPropertiesTest, FlagRows) {
  for (const FlagRow& row : kFlags) {
    SCOPED_TRACE(row.name);
    CKivra& k = *fEngine;
    const int expectedDraws = row.scoped ? 1 : 2;
    if (row.get != nullptr) {
      EXPECT_EQ((k.*row.get)(nullptr), E_POINTER);
      // 0x102 separates the forms. Its low byte is 2, so a getter that narrows to a byte answers
      // 2, one that reduces to a truth value answers 1, and an inverted one answers 0. The board
      // value 0 covers the other side.
      struct {
        COLLAB_VALUE board;
        std::int8_t answer;
      } reads[] = {{0x102, 2}, {0, 0}};
      if (row.form == F::kZeroOne) reads[0].answer = 1;
      // The inverted form swaps both answers: the non-zero 0x102 reads as 0, and 0 reads as 1.
      if (row.form == F::kInverted) reads[0].answer = 0, reads[1].answer = 1;
      for (const auto& read : reads) {
        fModel->Set(row.id, read.board);
        Arm(row.id);
        // No row expects 99, so a getter that returned S_OK without writing its output would fail
        // the comparison below.
        std::int8_t value = 99;
        EXPECT_EQ((k.*row.get)(&value), S_OK);
        EXPECT_EQ(value, read.answer);
        EXPECT_EQ(Draws(), expectedDraws);
      }
    }
    if (row.put != nullptr) {
      // 7 is none of the values expected after a write (-2, 0 and 1), so a put that never reached
      // the board cannot pass by chance.
      fModel->Set(row.id, 7);
      struct {
        std::int8_t argument;
        COLLAB_VALUE board;
      } writes[] = {{-2, -2}, {0, 0}};
      // Both forms write any non-zero argument as 1, so -2 becomes 1. They differ only in reading,
      // where kPut01 still answers with the low byte and kZeroOne answers 0 or 1.
      if (row.form == F::kPut01 || row.form == F::kZeroOne) writes[0].board = 1;
      if (row.form == F::kInverted) writes[0].board = 0, writes[1].board = 1;
      for (const auto& write : writes) {
        Arm(row.id);
        EXPECT_EQ((k.*row.put)(write.argument), S_OK);
        // Value looks into the double without setting off the hook, which is still armed here.
        // Otherwise an unscoped row would count more than two draws.
        EXPECT_EQ(fModel->Value(row.id), write.board);
        EXPECT_EQ(Draws(), expectedDraws);
      }
    }
  }
}

TEST_F(KivraPropertiesTest, IntegerRows) {
  for (const IntRow& row : kInts) {
    SCOPED_TRACE(row.name);
    CKivra& k = *fEngine;
    const int expectedDraws = row.scoped ? 1 : 2;
    EXPECT_EQ((k.*row.get)(nullptr), E_POINTER);
    // -70000 is negative and does not fit in 16 bits. Cut to a signed 16-bit number it would come
    // back as -4464, so the equality proves that the full width and the sign both cross.
    fModel->Set(row.id, -70000);
    Arm(row.id);
    std::int32_t value = 0;
    EXPECT_EQ((k.*row.get)(&value), S_OK);
    EXPECT_EQ(value, -70000);
    EXPECT_EQ(Draws(), expectedDraws);
    if (row.put != nullptr) {
      Arm(row.id);
      // 123456 is again wider than 16 bits; only its low part, 57920, would survive a narrowing
      // write.
      EXPECT_EQ((k.*row.put)(123456), S_OK);
      EXPECT_EQ(fModel->Value(row.id), 123456);
      EXPECT_EQ(Draws(), expectedDraws);
    }
  }
}

// Exact comparison of doubles is possible here because the test values are multiples of 1/65536
// and so survive the conversion without rounding. Only the limit at the end needs a tolerance.
TEST_F(KivraPropertiesTest, RealRowsCrossAsFixedPoint) {
  for (const RealRow& row : kReals) {
    SCOPED_TRACE(row.name);
    CKivra& k = *fEngine;
    const int expectedDraws = row.scoped ? 1 : 2;
    EXPECT_EQ((k.*row.get)(nullptr), E_POINTER);
    // -1.25 times 65536 is exactly -81920, so the getter must give back -1.25 with no error.
    fModel->Set(row.id, DoubleToFix(-1.25));
    Arm(row.id);
    double value = 0;
    EXPECT_EQ((k.*row.get)(&value), S_OK);
    EXPECT_EQ(value, -1.25);
    EXPECT_EQ(Draws(), expectedDraws);
    if (row.put != nullptr) {
      Arm(row.id);
      EXPECT_EQ((k.*row.put)(2.5), S_OK);
      // 2.5 times 65536 is 163840, which is 0x28000.
      EXPECT_EQ(fModel->Value(row.id), 0x28000);
      EXPECT_EQ(Draws(), expectedDraws);
      (k.*row.put)(40000.0);
      (k.*row.get)(&value);
      // 40000 is above what 16.16 can hold, and the put stops at the largest value, 0x7FFFFFFF /
      // 65536, about 32767.999985. A wrapped value would read as -25536. The tolerance is smaller
      // than one fixed-point step of about 0.000015, so the neighbouring values fail too.
      EXPECT_NEAR(value, 32767.99998, 1e-5);
    }
  }
}

// This property takes and returns a double, but the board holds a whole number without the factor
// of 65536. A put followed by a get therefore loses the fraction: 1.9 goes in and 1.0 comes back.
TEST_F(KivraPropertiesTest, MidtoneGammaIsTruncatedToAnInteger) {
  fModel->Set(kIMmidtoneGamma, 0);
  const struct {
    double put;
    COLLAB_VALUE board;
  } cases[] = {{1.9, 1}, {-1.9, -1}, {250.99, 250}};
  for (const auto& c : cases) {
    EXPECT_EQ(fEngine->put_MidtoneGamma(c.put), S_OK);
    EXPECT_EQ(fModel->Value(kIMmidtoneGamma), c.board);
    double value = 0;
    EXPECT_EQ(fEngine->get_MidtoneGamma(&value), S_OK);
    EXPECT_EQ(value, static_cast<double>(c.board));
  }
}

// On the board a string is the address of wide text carried in a COLLAB_VALUE. The getters turn
// that address into a CComBSTR, and the setter hands over an address of its own.
TEST_F(KivraPropertiesTest, StringRows) {
  struct {
    const char* name;
    HRESULT (CKivra::*get)(CComBSTR*);
    COLLAB_MSG id;
  } const rows[] = {
      {"DeviceName", &K::get_DeviceName, kIMdeviceName},
      {"HWFirmwareVersion", &K::get_HWFirmwareVersion, kIMhwFirmwareVersion},
      {"HWModelString", &K::get_HWModelString, kIMhwModelString},
      {"HWLCDString", &K::get_HWLCDString, kIMhwLCDString},
  };
  // The board stores only the address of this array, so it has to stay alive for as long as a
  // getter may read it.
  const wchar_t text[] = L"Orv 4850";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ((fEngine.get()->*row.get)(nullptr), E_POINTER);
    fModel->Set(row.id, CollabAddress(text));
    CComBSTR value;
    EXPECT_EQ((fEngine.get()->*row.get)(&value), S_OK);
    EXPECT_EQ(std::wstring(value), text);
  }
  // An address of 0 means that the board has no model string. The getter then answers with the
  // text 0.0 and does not follow the null address.
  fModel->Set(kIMhwModelString, 0);
  CComBSTR model;
  fEngine->get_HWModelString(&model);
  EXPECT_EQ(std::wstring(model), L"0.0");

  std::wstring received;
  // The text is copied while the write is in progress, since nothing here promises that the
  // address stays valid after put_HWLCDString returns. The value is already stored when the hook
  // runs, which is why Value can fetch it.
  fModel->onAccess = [&](COLLAB_MSG id) {
    if (id == kIMhwLCDString) received = CollabRecord<wchar_t>(fModel->Value(id));
  };
  EXPECT_EQ(fEngine->put_HWLCDString(L"Scanning"), S_OK);
  EXPECT_EQ(received, L"Scanning");
}

// A command either posts one or more messages or sets a board value to 1. Each is called first
// with the board busy and then idle; only the two rotations are held back while it is busy.
TEST_F(KivraPropertiesTest, CommandsPostTheirIdsAndRotationsWaitForThePass) {
  struct {
    const char* name;
    HRESULT (CKivra::*call)();
    // The ids in the order in which they must be heard. AutoColor posts three, and the vector
    // comparison fails if they are swapped or repeated.
    std::vector<COLLAB_MSG> posted;
    COLLAB_MSG put;  // the id set to 1 instead, or 0
    // True for a command that does nothing while the board is busy. It still returns S_OK, so a
    // caller cannot tell from the result that the rotation was dropped.
    bool busy;
  } const rows[] = {
      {"AutoExpose", &K::AutoExpose, {20132}, 0, false},
      {"AutoThreshold", &K::AutoThreshold, {20140}, 0, false},
      {"AutoType", &K::AutoType, {20138}, 0, false},
      {"AutoColor", &K::AutoColor, {20261, 20067, 20135}, 0, false},
      {"EndSession", &K::EndSession, {20656}, 0, false},
      {"RotateClockwise", &K::RotateClockwise, {20304}, 0, true},
      {"RotateCounterClockwise", &K::RotateCounterClockwise, {20305}, 0, true},
      {"AutoSharpen", &K::AutoSharpen, {}, 20496, false},
      {"AutoResolution", &K::AutoResolution, {}, 20182, false},
  };
  // Holds each id that a row posts, so that a command posting another row's message is noticed
  // too. A new row needs its ids added here.
  fModel->Subscribe({20132, 20140, 20138, 20261, 20067, 20135, 20656, 20304, 20305});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (COLLAB_VALUE busy : {1, 0}) {
      fModel->Set(kIMisBusy, busy);
      fModel->fHeard.clear();
      // The busy pass has already set the value to 1. Without this reset the idle pass would
      // succeed even if the command wrote nothing.
      if (row.put != 0) fModel->Set(row.put, 0);
      EXPECT_EQ((fEngine.get()->*row.call)(), S_OK);
      const bool refused = busy != 0 && row.busy;
      std::vector<COLLAB_MSG> heard;
      for (COLLAB_MSG id : fModel->fHeard) {
        // Draw messages may accompany a command and are left out, so that the comparison covers
        // the command ids alone.
        if (id != kIMdrawRect) heard.push_back(id);
      }
      EXPECT_EQ(heard, refused ? std::vector<COLLAB_MSG>{} : row.posted);
      if (row.put != 0) {
        EXPECT_EQ(fModel->Value(row.put), 1);
      }
    }
  }
}

// The members outside the interface that only the application reaches:
// the Kodachrome default, document mode, the device used, whether the
// feeder is an automatic page feeder, the picture handle and the pixel
// probe's second name.
TEST_F(KivraPropertiesTest, TheEnginesOwnMembers) {
  CKivra& k = *fEngine;
  std::int8_t flag = 99;
  EXPECT_EQ(k.get_KodachromeDefault(nullptr), E_POINTER);
  // The default is kept as a truth value: 5 goes in and 1 comes out.
  for (const auto& [given, answered] : {std::pair{5, 1}, std::pair{0, 0}}) {
    EXPECT_EQ(k.put_KodachromeDefault(std::int8_t(given)), S_OK);
    EXPECT_EQ(k.get_KodachromeDefault(&flag), S_OK);
    EXPECT_EQ(flag, answered);
  }

  // Document mode on turns the six-colour reflective scan off; off leaves it.
  fModel->Set(kIMs3lReflectiveEnabled, 1);
  // Turning document mode off is tried first, while the flag is still 1. After the on call the
  // flag is 0, and an off call that wrongly cleared it could no longer be noticed.
  EXPECT_EQ(k.put_DocumentModeEnabled(0), S_OK);
  EXPECT_EQ(fModel->Value(kIMs3lReflectiveEnabled), 1);
  EXPECT_EQ(k.put_DocumentModeEnabled(1), S_OK);
  EXPECT_EQ(fModel->Value(kIMs3lReflectiveEnabled), 0);

  std::int32_t number = -1;
  EXPECT_EQ(k.get_DeviceUsed(nullptr), E_POINTER);
  fModel->CoPutValue(kIMdeviceUsed, 3);
  EXPECT_EQ(k.get_DeviceUsed(&number), S_OK);
  EXPECT_EQ(number, 3);

  // A feeder of type 0 is the automatic page feeder.
  const struct {
    // Type 0 alone is not enough. The last row has type 0 with no feeder available and must answer
    // 0, so both values have to be looked at.
    COLLAB_VALUE available, type;
    std::int8_t apf;
  } kFeeders[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  EXPECT_EQ(k.get_isAPF(nullptr), E_POINTER);
  for (const auto& feeder : kFeeders) {
    fModel->Set(20337, feeder.available);
    fModel->Set(20599, feeder.type);
    EXPECT_EQ(k.get_isAPF(&flag), S_OK);
    EXPECT_EQ(flag, feeder.apf) << feeder.available << " " << feeder.type;
  }

  // The picture: the final prepared and rendered, then the board's handle.
  static const char picture[] = "picture";
  fModel->Set(kIMpictHandle, CollabAddress(picture));
  fModel->Subscribe({kIMprepareFinal, kIMrenderToPicture});
  // The list is cleared before the null call as well. Since exactly one prepare and one render are
  // expected at the end, a null output must be refused before either message is posted.
  fModel->fHeard.clear();
  const void* handle = nullptr;
  EXPECT_EQ(k.get_PictHandle(nullptr), E_POINTER);
  EXPECT_EQ(k.get_PictHandle(&handle), S_OK);
  // Compares addresses, not text: the caller receives the board's own pointer.
  EXPECT_EQ(handle, picture);
  EXPECT_EQ(fModel->fHeard, (std::vector<COLLAB_MSG>{kIMprepareFinal, kIMrenderToPicture}));

  // No particular colour is expected, only that both names give the same result code and the same
  // channels. Starting from zeroed records keeps the comparison defined even if a probe fails and
  // writes nothing.
  KV_COLOR_VAL first{}, second{};
  EXPECT_EQ(k.getPixelColor(tagPOINT{1, 1}, nullptr), E_POINTER);
  EXPECT_EQ(k.getPixelColor(tagPOINT{1, 1}, &first), k.get_PixelColor(tagPOINT{1, 1}, &second));
  EXPECT_EQ(first.red, second.red);
  EXPECT_EQ(first.green, second.green);
  EXPECT_EQ(first.blue, second.blue);
}

// Most of these values are written through the engine and read back with CoGetValue, which shows
// that the board's readers see what the engine holds. The steps share one engine and run in
// sequence, so later ones start from the state that earlier ones left.
TEST_F(KivraPropertiesTest, EngineHeldValues) {
  CKivra& k = *fEngine;
  std::int32_t number = 0;
  k.get_JPEGCompressionQuality(&number);
  // The quality before anything has been put.
  EXPECT_EQ(number, 2);
  k.put_JPEGCompressionQuality(7);
  EXPECT_EQ(fModel->CoGetValue(kIMjpegQuality), 7);
  k.put_Twain48bitEnabled(5);
  EXPECT_EQ(fModel->CoGetValue(kIMtwain48bitEnabled), 1);
  k.put_JPEGProgressiveEnabled(1);
  EXPECT_EQ(fModel->CoGetValue(kIMjpegProgressive), 1);
  k.put_AutoRotateScanFromAPF(3);
  // Cleared between the put and the read, so that the one callback expected below is known to come
  // from reading the value.
  fSink.calls.clear();
  EXPECT_EQ(fModel->CoGetValue(kIMautoRotateScanFromAPF), 1);
  EXPECT_EQ(fSink.calls, std::vector<std::string>{"MessageCallback 4"});
  EXPECT_EQ(k.get_MaxResolution(&number), S_OK);
  EXPECT_EQ(number, 9600);
  k.get_MinResolution(&number);
  EXPECT_EQ(number, 12);

  // The board counts photos from 1 and the getter from 0, so the answer is the board value less
  // one: 1 gives 0, and 0 gives -1.
  fModel->Set(kIMcurrentPhoto, 1);
  k.get_CurrentPhoto(&number);
  EXPECT_EQ(number, 0);
  fModel->Set(kIMcurrentPhoto, 0);
  k.get_CurrentPhoto(&number);
  EXPECT_EQ(number, -1);

  tagRECT allowed;
  k.get_AllowedRect(&allowed);
  EXPECT_EQ(allowed.right, 254);
  EXPECT_EQ(allowed.bottom, 332);
  fModel->Subscribe({kIMallowedRect});
  fModel->fHeard.clear();
  // A rectangle whose right and bottom are -1 is not taken over: nothing is announced, the
  // selection lock reads as 1 and the earlier limit of 254 stays in force.
  k.put_AllowedRect(tagRECT{0, 0, -1, -1});
  EXPECT_TRUE(fModel->fHeard.empty());
  EXPECT_EQ(fModel->CoGetValue(kIMlockScannerSelectionRect), 1);
  k.get_AllowedRect(&allowed);
  EXPECT_EQ(allowed.right, 254);
  k.put_AllowedRect(tagRECT{1, 2, 300, 400});
  // The list was empty after the refused rectangle, so the single entry belongs to this put.
  EXPECT_EQ(fModel->fHeard, std::vector<COLLAB_MSG>{kIMallowedRect});
  // The engine serves its rectangle as the address of a TrectBase. Four different numbers are used
  // so that a swapped pair of edges would show.
  const TrectBase* served = CollabRecord<TrectBase>(fModel->CoGetValue(kIMallowedRect));
  EXPECT_EQ(served->left, 1);
  EXPECT_EQ(served->top, 2);
  EXPECT_EQ(served->right, 300);
  EXPECT_EQ(served->bottom, 400);

  fSink.calls.clear();
  // While tracking is on, the change of the output width raises no event. Switching tracking off
  // delivers the held change as a single DimensionsChanged.
  k.put_TrackingRect(1);
  fModel->CoPostMessage(kIMoutputWidth);
  EXPECT_TRUE(fSink.calls.empty());
  k.put_TrackingRect(0);
  EXPECT_EQ(fSink.calls, std::vector<std::string>{"DimensionsChanged"});

  // Both values start at 0, so the 250 found in the current scale can only come from putting the
  // default, which also applies it.
  fModel->Set(kIMpercentScaleDefault, 0);
  fModel->Set(kIMpercentScale, 0);
  k.put_PercentScaleDefault(250.0);
  EXPECT_EQ(fModel->Value(kIMpercentScale), DoubleToFix(250.0));
  // A selection is made when the view selection differs from the drawn
  // area, or when the engine's own selection is not empty.
  TrectBase drawn = Trect(0, 0, 100, 80);
  TrectBase view = drawn;
  fModel->Set(kIMdrawRect, CollabAddress(&drawn));
  fModel->Set(kIMselection, CollabAddress(&view));
  EXPECT_EQ(fModel->CoGetValue(kIMselectionMade), 0);
  // The board holds the address of view, so changing the rectangle in place is enough and no
  // second Set is needed. The right edges are now 40 against 100, and a selection counts as made.
  view.right = 40;
  EXPECT_EQ(fModel->CoGetValue(kIMselectionMade), 1);
  std::int8_t made = 0;
  EXPECT_EQ(k.get_SelectionMade(&made), S_OK);
  EXPECT_EQ(made, 1);

  // The printer branch's "more pages" question is always answered no.
  EXPECT_EQ(fModel->CoGetValue(kIMmorePages), 0);
  CComBSTR version;
  k.get_Version(&version);
  EXPECT_EQ(std::wstring(version), L"0.0");
}

}  // namespace
}  // namespace orv_test
