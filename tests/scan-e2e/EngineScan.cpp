/*
 * Runs whole scans for the tests by standing in for the user interface: it writes the simulator's
 * script, starts the engine with a recording sink, and gives it idle ticks until its busy flag
 * falls. The environment and a first script are in place before Start, and the folder that holds
 * them also receives the journal and preferences. `engine` is null before Start and after Release;
 * previews, saves and queries use it unchecked, so they belong between the two.
 */
#include "tests/scan-e2e/EngineScan.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "platform/launch/Files.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/services/UtilsQRN.h"

namespace scan_e2e {

EngineScan::EngineScan(const std::string& root) {
  fFolder.MakeFolder("tmp");
  fEnv.Set("ORV_ROOT", root)
      .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
      .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"))
      .Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"))
      .Set("TMPDIR", fFolder.PathOf("tmp"));
  // Writes the default product, 0x0401, as decimal 1025. A later call of Product changes only the
  // field, so it needs another Script.
  Script("");
}

// The arguments are pasted in as they are and must be complete key and value pairs. `entries`
// lands beside convolution and dither, `product` beside the entries dictionary, and `more` beside
// "products".
void EngineScan::Script(const std::string& product, const std::string& more,
                        const std::string& entries) {
  fFolder.Write("script.plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>connected</key><array><integer>" +
                    std::to_string(fProduct) +
                    "</integer></array>"
                    "<key>products</key><dict><key>" +
                    std::to_string(fProduct) +
                    "</key><dict>"
                    "<key>entries</key><dict>"
                    "<key>convolution</key><dict/><key>dither</key><dict/>" +
                    entries + "</dict>" + product + "</dict></dict>" + more + "</dict></plist>\n");
}

CKivra* EngineScan::Start() {
  engine = KVInterface::GetKivra();
  if (engine == nullptr) return nullptr;
  // Connected before Startup, so that the sink can record events raised while the engine starts.
  engine->ConnectEvents(&sink, &fCookie);
  engine->Startup();
  return engine;
}

void EngineScan::WhileBusy() {
  std::int8_t busy = 0;
  // The tick comes before the question: a pass just asked for has not started yet, and asking
  // first would end the wait too early.
  do {
    engine->Idle();
    engine->get_IsBusy(&busy);
  } while (busy != 0);
}

void EngineScan::Preview() {
  engine->Preview();
  WhileBusy();
}

std::int32_t EngineScan::PreviewStack() {
  engine->Preview();
  std::int8_t busy = 0;
  do {
    WhileBusy();
    // One more tick after a pass has ended; if it starts the next sheet's pass, busy is set and
    // the wait begins again.
    engine->Idle();
    engine->get_IsBusy(&busy);
  } while (busy != 0);
  std::int32_t total = 0;
  engine->get_TotalPagesADFMultiPagePreview(&total);
  return total;
}

std::int32_t EngineScan::CurrentPage() {
  std::int32_t page = 0;
  engine->get_CurrentPageADFMultiPagePreview(&page);
  return page;
}

HRESULT EngineScan::Save(std::int32_t type, const std::string& path) {
  // The engine keeps its own reference while it saves.
  const orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false));
  // This is the answer to the request, taken before the ticks that run the scan. How the scan
  // ended is asked with LastError.
  const HRESULT result = engine->SaveToFileWithCFURLRef(type, url.get());
  WhileBusy();
  return result;
}

std::int32_t EngineScan::LastError() {
  std::int32_t error = 0;
  engine->get_LastError(&error);
  return error;
}

void EngineScan::Release() {
  if (engine == nullptr) return;
  engine->Shutdown();
  engine->DisconnectEvents(fCookie);
  KVInterface::ReleaseKivra();
  // Makes a second call harmless, such as the destructor's after a test has released the engine
  // itself.
  engine = nullptr;
}

std::vector<std::string> EngineScan::Journal(const std::string& prefix) const {
  std::ifstream in(fFolder.PathOf("journal"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // True for lines that begin with `prefix`; an empty prefix takes each line. A missing journal
    // gives an empty list.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::string EngineScan::RawFilePath() {
  const orv::cf::CFHolder<CFURLRef> url(UtilsQRN::GetRawFileURL());
  return url ? orv::launch::PathOfURL(url.get()) : std::string();
}

void NeutralRoad(CKivra* engine, RoadGamma gamma) {
  engine->put_Gamma(gamma == RoadGamma::kLinear ? 1.0 : 2.2);
  // SetDefaults switches noise reduction and automatic sharpening on; the
  // road takes both off before the fixed sharpening level goes to 0.
  engine->put_NoiseReductionEnabled(0);
  engine->put_AutoSharpenEnabled(0);
  engine->put_SharpenLevel(0);
  // The photo stage's analysis off and its controls at their middle: its
  // curves are then the identity.
  engine->put_AutoExposureEnabled(0);
  engine->put_AutoColorEnabled(0);
  engine->put_Highlight(0);
  engine->put_Shadow(0);
  engine->put_MidtoneGamma(0);
  engine->put_MidtoneHueX(0);
  engine->put_MidtoneHueY(0);
  std::int32_t type = kColour;
  engine->get_ImageType(&type);
  if (type != kColour) engine->CoPutValue(kIMgrayChannel, 5);
}

}  // namespace scan_e2e
