/*
 * Gives the settings tests their log capture and their models, loaded from the fixture XML or from
 * inline text and parsed into job settings on request.
 */
#include "SettingsTestSupport.h"

#include "platform/orvutils/settings/AJobSettingsParser.h"

namespace settings_test {

namespace {
std::vector<std::string> gLines;
void Capture(const char* line) { gLines.push_back(line); }
}  // namespace

// Capture is a free function with no object to write to, so lines gather in one file-wide vector.
// A new capture clears it, so captures must not overlap.
ALogCapture::ALogCapture() {
  gLines.clear();
  SetSettingsLogFunction(Capture);
}

ALogCapture::~ALogCapture() { SetSettingsLogFunction(nullptr); }

const std::vector<std::string>& ALogCapture::Lines() const { return gLines; }

std::string Str(const AOrvString& s) { return s.GetCString(); }

ALoadedModel LoadFixture() {
  ALoadedModel model;
  model.manager.reset(AAttributeMgrFactory::Create());
  model.manager->LoadFile(
      AOrvString(ORV_SOURCE_DIR "/platform/orvutils/settings/tests/fixtures/Settings_Test.xml"),
      nullptr);
  model.node = model.manager->GetAttribute(AAttributePath("printer-info Settings_Test"));
  return model;
}

ALoadedModel LoadModelText(const std::string& xml, const char* name) {
  ALoadedModel model;
  model.manager.reset(AAttributeMgrFactory::Create());
  model.manager->LoadBuffer(AOrvString("inline.xml"), xml.data(), xml.size(), nullptr);
  model.node = model.manager->GetAttribute(AAttributePath(AOrvString("printer-info ") + name));
  return model;
}

// The model is a local and gone on return; the settings must not depend on it.
std::unique_ptr<AJobSettings> FixtureSettings() {
  ALoadedModel model = LoadFixture();
  return std::unique_ptr<AJobSettings>(AJobSettingsParser().CreateJobSettings(*model.node));
}

}  // namespace settings_test
