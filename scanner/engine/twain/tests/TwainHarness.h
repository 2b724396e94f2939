// The tests' data source: it plays the TWAIN data source's end of the
// bridge in this process (records and data items in their wire forms,
// replies decoded), on an engine double whose final save writes a prepared
// raw scan file, with the port's messages, the debug log and the image file
// kept for the tests to read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cf/CFURL.h"
#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"
#include "scanner/engine/twain/TwainEngine.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace twain_test {

using orv::twain::Bytes;

// An engine that keeps the properties it is given and answers them back;
// its final save writes `raw` (when set) to the raw file's place.
class FakeTwainEngine final : public TwainEngine {
 public:
  std::int32_t lastError = 0;
  std::int32_t errorAfterSave = 0;
  UNITS units = UNITS_INCHES;
  bool deep = false;
  std::optional<bool> autoType;
  std::optional<bool> autoResolution;
  std::int32_t imageType = 0;
  std::int32_t finalResolution = 200;
  double scale = 100;
  bool adfAvailable = false;
  bool adfReady = false;
  tagRECT rect{0, 0, 8, 11};
  std::optional<TransformMap> map;
  std::string rawPath;
  std::string raw;  // what the save writes (empty: nothing)
  int saves = 0;
  bool deepAtSave = false;
  std::int32_t photos = 0;
  std::vector<std::int32_t> photosSelected;

  std::int32_t get_LastError() override { return lastError; }
  void ClearError() override { lastError = 0; }
  UNITS get_OutputUnits() override { return units; }
  void put_OutputUnits(UNITS u) override { units = u; }
  bool get_DeepPixelEnabled() override { return deep; }
  void put_DeepPixelEnabled(bool on) override { deep = on; }
  void put_AutoTypeEnabled(bool on) override { autoType = on; }
  void put_AutoResolutionEnabled(bool on) override { autoResolution = on; }
  std::int32_t get_ImageType() override { return imageType; }
  void put_ImageType(std::int32_t t) override { imageType = t; }
  std::int32_t get_FinalResolution() override { return finalResolution; }
  void put_FinalResolution(std::int32_t dpi) override { finalResolution = dpi; }
  double get_PercentScale() override { return scale; }
  void put_PercentScale(double p) override { scale = p; }
  bool get_ADFAvailable() override { return adfAvailable; }
  bool get_ADFReady() override { return adfReady; }
  tagRECT get_ScannerSelectionRect() override { return rect; }
  std::optional<TransformMap> get_DestinationMap() override { return map; }
  void VerifySelection() override {}
  void SaveToFileWithCFURLRef(std::int32_t, CFURLRef) override {
    ++saves;
    deepAtSave = deep;
    if (!raw.empty()) std::ofstream(rawPath, std::ios::binary) << raw;
    lastError = errorAfterSave;
  }
  std::int32_t get_NumberOfPhotos() override { return photos; }
  void put_CurrentPhoto(std::int32_t index) override { photosSelected.push_back(index); }
};

// A reply as the data source reads it.
struct Reply {
  bool answered = false;
  TW_UINT16 rc = 0;
  TW_UINT32 size = 0;
  Bytes data;
  std::uint32_t imageBytes = 0;
};

// An identity whose ProductName is the Pascal string `name`.
inline TW_IDENTITY Identity(const std::string& name) {
  TW_IDENTITY id{};
  id.Id = 7;
  id.ProductName[0] = static_cast<char>(name.size());
  std::memcpy(id.ProductName + 1, name.data(), name.size());
  return id;
}

class Harness {
 public:
  // On the double; or on `real`, whose final save leaves `rawFile`.
  explicit Harness(TwainEngine* real = nullptr, const std::string& rawFile = "")
      : fHome("HOME", fFolder.Path()),
        fHandler([this, real]() -> TwainEngine& { return real != nullptr ? *real : engine; },
                 TwainFolders{fFolder.PathOf(".TwainImage"),
                              rawFile.empty() ? fFolder.PathOf("RawFile.raw") : rawFile},
                 [this](std::int32_t id) {
                   portMessages.push_back(id);
                   return portWorks;
                 }) {
    ResetTwainGlobals();
    engine.rawPath = fFolder.PathOf("RawFile.raw");
    fFolder.MakeFolder("Desktop");
    fFolder.MakeFolder("scans");
    StateValues& state = StateValues::Instance();
    state.SetScanFolder(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(ScanFolder().c_str()),
        static_cast<CFIndex>(ScanFolder().size()), true));
    state.SetFlatbedState(true);
    IntentDebug& log = IntentDebug::GetMethod();
    log.DebugState(true);
    log.SetDebugToConsole(false);
    log.SetFileName("twain.txt");
  }
  ~Harness() {
    IntentDebug::GetMethod().DebugState(false);
    StateValues::Instance().SetScanFolder(nullptr);
    ResetTwainGlobals();
  }

  // One triplet; `data` is the data item, `size` the record's data size
  // (the item's length when not given).
  Reply Send(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const Bytes& data = {},
             std::optional<TW_UINT32> size = std::nullopt) {
    orv::twain::TwainEventRec rec{};
    rec.Source = identity;
    rec.DG = dg;
    rec.Dat = dat;
    rec.Msg = msg;
    rec.Result = TWRC_FAILURE;
    rec.sizeofpData = size ? *size : static_cast<TW_UINT32>(data.size());
    rec.processor = processor;
    const orv::twain::RecordBytes bytes = orv::twain::EncodeRecord(rec);
    TwainReply reply;
    Reply r;
    r.answered = fHandler.Handle(bytes.data(), bytes.size(), data.data(), data.size(), &reply);
    orv::twain::TwainEventRec back{};
    if (!r.answered || !orv::twain::DecodeRecord(reply.record.data(), reply.record.size(), back)) {
      return r;
    }
    r.rc = back.Result;
    r.size = back.sizeofpData;
    r.data = reply.data;
    r.imageBytes = reply.imageBytes;
    return r;
  }
  // A structure's triplet, its wire form as the data item (size 1000).
  template <typename T>
  Reply SendStruct(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, const T& value) {
    return Send(dg, dat, msg, orv::twain::Encode(value), orv::twain::kGenericDataSize);
  }
  // The condition code DAT_STATUS reports.
  TW_UINT16 Status() {
    const Reply r = SendStruct(DG_CONTROL, DAT_STATUS, MSG_GET, TW_STATUS{});
    TW_STATUS status{};
    orv::twain::Decode(r.data.data(), r.data.size(), status);
    return status.ConditionCode;
  }
  // Opens the session (its first triplet) and enables the source.
  void Open() { Send(DG_CONTROL, DAT_IDENTITY, MSG_GET, Bytes(160, 0), 1000); }
  Reply Enable(bool showUI) {
    TW_USERINTERFACE ui{};
    ui.ShowUI = showUI ? 1 : 0;
    return SendStruct(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, ui);
  }

  TwainInterface* Session() { return fHandler.Session(); }
  void EndSession() { fHandler.EndSession(); }
  std::string ScanFolder() const { return fFolder.PathOf("scans"); }
  const orv_test::TempFolder& Folder() const { return fFolder; }
  std::string Log() const {
    std::ifstream in(fFolder.PathOf("Desktop/twain.txt"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string ImageFile() const {
    std::ifstream in(fFolder.PathOf(".TwainImage"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  FakeTwainEngine engine;
  TW_IDENTITY identity = Identity("Clasp");
  TW_UINT16 processor = orv::twain::kProcessorLittleEndian;
  std::vector<std::int32_t> portMessages;
  bool portWorks = true;

 private:
  orv_test::TempFolder fFolder{"orv-twain"};
  orv_test::EnvironmentScope fHome;
  TwainEventHandler fHandler;
};

}  // namespace twain_test
