// The commands over the pipe: LIST, GETJS, GETDPN, DEBUG, GETATTRIBUTE.
#include <cups/ppd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "ServerHarness.h"
#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/server/JobSettingsCacheBlock.h"
#include "driver/server/ServerText.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/RegionUtils.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/JobSettingsStorage.h"

namespace servertest {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;

// --- the job settings the server computes, built here the same way

AutoResource<IAttributeMgr> LoadSamples() {
  AutoResource<IAttributeMgr> mgr(AAttributeMgrFactory::Create());
  AutoResource<ASundraAttribLoadPolicy> policy(
      ASundraAttribLoadPolicy::Create(kQuillanCodeBase, true));
  mgr->Load(AOrvString((SampleRoot() + "/").c_str()), false, policy.get(), kPrintersDirectoryKey);
  return mgr;
}

// The settings of `model` built while the process's region code is
// `region` (the server's default region, US, unless given).
std::unique_ptr<AJobSettings> ComputedSettings(const char* model, long region = 0) {
  RegionUtils::SetScriptManagerVariable(RegionUtils::kScriptManagerRegionCode, region);
  // The region code is process-wide state that later tests would inherit, so a destructor resets
  // it to -1, also when something below throws. Declared first, it runs after the printer
  // information and the manager are gone.
  struct Restore {
    ~Restore() { RegionUtils::SetScriptManagerVariable(RegionUtils::kScriptManagerRegionCode, -1); }
  } restore;
  auto mgr = LoadSamples();
  AutoResource<IPrinterInformation> info(
      ACRPrinterInformation::Create(AOrvString(model), *mgr, nullptr));
  info->SetPrinterKindString(AOrvString("Generic Printer"));
  // Version "1.0" packs to 0x01008000: major 1, final stage 0x80, revision 0. Kind and version are
  // set before CreateJobSettings gets the object, and the comparisons with the server's replies
  // rest on the same values there.
  info->SetPrinterVersionNumber(ConvertToVersionNumber("1.0"));
  return std::unique_ptr<AJobSettings>(APDEManager().CreateJobSettings(info.get(), *mgr));
}

std::unique_ptr<AJobSettings> LoadStored(IDataContainer* container) {
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(container));
  auto settings = std::make_unique<AJobSettings>();
  storage->Load(*settings);
  return settings;
}

std::unique_ptr<AJobSettings> ReadSettingsFile(const std::string& path, bool compressed) {
  const AUrl url(AOrvString(path.c_str()), false);
  AutoResource<IDataContainer> container(AURLDataContainer::Create(url.GetCFURL()));
  if (compressed) container.reset(AArchiveDataContainer::Create(container.get()));
  return LoadStored(container.get());
}

std::unique_ptr<AJobSettings> ReadSettingsBytes(const std::string& bytes) {
  // CFDataCreate copies the bytes, so the data object does not depend on the string's lifetime.
  CF_auto_ptr<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                           static_cast<CFIndex>(bytes.size())));
  AutoResource<IDataContainer> container(ADataContainer::Create(data.get()));
  return LoadStored(container.get());
}

void WriteSettingsFile(const std::string& path, const AJobSettings& settings) {
  // The JobSettings directory may not exist yet in a test's bundle copy, so it is made before the
  // container writes.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const AUrl url(AOrvString(path.c_str()), false);
  AutoResource<IDataContainer> container(AURLDataContainer::Create(url.GetCFURL()));
  AutoResource<IJobSettingsStorage> storage(AJobSettingsDictionaryStorage::Create(container.get()));
  storage->Store(settings);
}

// Settings that differ from the computed ones in one current value.
std::unique_ptr<AJobSettings> Changed(const AJobSettings& settings, int which) {
  auto changed = std::make_unique<AJobSettings>(settings);
  // Only settings with at least two valid values count. With which = 1 the first of them is passed
  // over and the second gets its first value that differs from the current one. Callers that need
  // two distinct copies ask for 0 and 1 and assert that the results differ.
  int seen = 0;
  for (const auto& setting : *changed) {
    const auto values = setting->GetAllValidValues(true);
    if (values.size() < 2) continue;
    if (seen++ < which) continue;
    for (const auto& [id, value] : values) {
      if (value != setting->GetValue()) {
        setting->StoreValue(value);
        return changed;
      }
    }
  }
  ADD_FAILURE() << "no setting with a second value";
  return changed;
}

std::unique_ptr<AJobSettings> BlockSettings(const std::string& block) {
  // The reader refuses a block on the first line, so a header line goes in front.
  const std::string text = "*PPD-Adobe: \"4.3\"\n" + block;
  return DeserializeJobSettingsBlock(text.data(), text.size());
}

std::string FixtureTree() { return Fixture("tree"); }

// --- LIST

struct ListCase {
  // Rows of the same shape serve the LIST, GETDPN, DEBUG and GETATTRIBUTE tables; payload is the
  // text before the closing FIN or ERR line, which is status.
  const char* label;
  std::string line;
  std::string payload;
  std::string status;
};

TEST(ServerList, Table) {
  const std::string regions = "Brazil\nFrenchCanada\nInternationalEnglish\nJapan\nOther\nUS\n";
  // Alpha_One suits both CUPS targets, Gamma only 1.1 and Beta only 1.2, so a wrong target shows
  // in the names. A refused command is expected to give no payload.
  const ListCase cases[] = {
      {"models sorted", "LIST models", "Alpha_One\nBeta\nGamma\n", "FIN LIST"},
      {"marketing names, same order", "LIST models -m",
       "Alpha One Printer\nBeta Printer\nGamma Printer\n", "FIN LIST"},
      {"discovery names, sorted union", "LIST models -n",
       "Alpha One\nBeta\nBeta Net\nGamma G\nShared Name\n", "FIN LIST"},
      {"CUPS 1.1 target", "LIST models -c 1.1", "Alpha_One\nGamma\n", "FIN LIST"},
      {"CUPS 1.2 target", "LIST models -c 1.2", "Alpha_One\nBeta\n", "FIN LIST"},
      {"any other word is 1.2", "LIST models -c 2.0", "Alpha_One\nBeta\n", "FIN LIST"},
      {"-c with -m", "LIST models -c 1.1 -m", "Alpha One Printer\nGamma Printer\n", "FIN LIST"},
      {"regions", "LIST regions", regions, "FIN LIST"},
      {"-m only with models", "LIST regions -m", "",
       "ERR Invalid arguments for LIST command: use \"-m\" option only with \"models\""},
      {"-n only with models", "LIST languages -n", "",
       "ERR Invalid arguments for LIST command: use \"-n\" option only with \"models\""},
      {"-m then -n", "LIST models -m -n", "",
       "ERR Invalid arguments for LIST command:\"-m\" and \"-n\" options are mutually exclusive."},
      {"-n then -m", "LIST models -n -m", "",
       "ERR Invalid arguments for LIST command:\"-m\" and \"-n\" options are mutually exclusive."},
      {"unknown option", "LIST models -x", "", "ERR Invalid arguments for LIST command."},
      {"unknown subject", "LIST printers", "", "ERR Invalid arguments for LIST command."},
      {"options read before the subject", "LIST printers -x", "",
       "ERR Invalid arguments for LIST command."},
      {"no subject", "LIST", "", "ERR Invalid arguments for LIST command."},
      {"no localisation root: English alone", "LIST languages", "English\n", "FIN LIST"},
  };
  // One server takes all rows in turn, so a refused line must also leave it ready for the next.
  ServerProcess server(Driver(), {FixtureTree()});
  for (const ListCase& c : cases) {
    const Reply reply = server.Send(c.line);
    EXPECT_EQ(c.payload, reply.payload) << c.label;
    EXPECT_EQ(c.status, reply.status) << c.label;
  }
}

TEST(ServerList, LanguagesOfTheLocalizationRoots) {
  // English.lproj and fr.lproj hold the default table, Japanese.lproj
  // another one only; a root that cannot be listed is a warning.
  ServerProcess server(Driver(), {"-localization-root", Fixture("lproj"), "-localization-root",
                                  "/nonexistent", FixtureTree()});
  const Reply reply = server.Send("LIST languages");
  // The unreadable root yields a WAR line ahead of the names and the command still finishes with
  // FIN. Japanese is absent because its folder lacks the default table.
  EXPECT_EQ("WAR Unable to get file directory content. (/nonexistent)\nEnglish\nFrench\n",
            reply.payload);
  EXPECT_EQ("FIN LIST", reply.status);
  EXPECT_EQ("ERR Invalid arguments for LIST command: use \"-m\" option only with \"models\"",
            server.Send("LIST languages -m").status);
}

TEST(ServerList, MarketingNameOfAnotherTypeFails) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Printers");
  WriteFile(dir / "Printers/m.xml",
            "<orv-attributes><printer-info><Odd><printer-ticket><PMMakeAndModelName "
            "type=\"int\">5</PMMakeAndModelName></printer-ticket></Odd></printer-info>"
            "</orv-attributes>");
  ServerProcess server(Driver(), {dir.path()});
  // Only "-m" reads the marketing name, so the int-typed value fails that command alone; the plain
  // list uses the node's name, Odd.
  EXPECT_EQ("ERR Invalid type in AAttribVal::GetString", server.Send("LIST models -m").status);
  EXPECT_EQ("Odd\n", server.Send("LIST models").payload);
}

TEST(ServerList, OutputFileThenThePipeAgain) {
  TempDir dir;
  const std::string out = dir / "models list.txt";
  // Without a umask, the file's mode is the server's own choice.
  const mode_t mask = ::umask(0);
  // A child process takes over its parent's file mask, so the mask is 0 while the server starts
  // and is put back at once, before this process creates further files.
  ServerProcess server(Driver(), {FixtureTree()});
  ::umask(mask);
  const Reply filed = server.Send("LIST models -o \"" + out + "\"");
  EXPECT_EQ("", filed.payload);
  EXPECT_EQ("FIN LIST", filed.status);
  EXPECT_EQ("Alpha_One\nBeta\nGamma\n", ReadFile(out));
  struct stat st;
  ASSERT_EQ(0, ::stat(out.c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);  // others may read it, not write it
  const Reply plain = server.Send("LIST models -c 1.1");
  EXPECT_EQ("Alpha_One\nGamma\n", plain.payload);
  // A failed command with "-o" leaves the pipe for the next one too.
  EXPECT_EQ("ERR Invalid links type.", server.Send("GETDPN Beta -o " + (dir / "x")).status);
  EXPECT_EQ("", ReadFile(dir / "x"));
  // A file that cannot be read gives an empty value, so the payload is one bare newline and the
  // status still FIN.
  EXPECT_EQ("\nFIN GETATTRIBUTE\n", [&] {
    const Reply r = server.Send("GETATTRIBUTE /nonexistent ModelName");
    return r.payload + r.status + "\n";
  }());
  // Unchanged contents show that none of the later replies went into the first file.
  EXPECT_EQ("Alpha_One\nBeta\nGamma\n", ReadFile(out));
}

// --- GETJS

class ServerGetJS : public ::testing::Test {
 protected:
  // Each test gets its own copy of the bundle, so pre-built settings written into one cannot reach
  // another test.
  void SetUp() override { fProbe = MakeBundleCopy(fDir.path()); }
  std::string Resources() const { return fDir / "Tessel1.driver/Contents/Resources"; }
  // Writing a file here makes the server prefer it to computed settings for that model.
  std::string Prebuilt(const char* model) const {
    return Resources() + "/JobSettings/" + model + ".jobsettings";
  }
  std::string Root() const { return Resources() + "/XMLData"; }
  TempDir fDir;
  std::string fProbe;
};

TEST_F(ServerGetJS, PPDBlockReadsBackEqualAndPassesCupstestppd) {
  ServerProcess server(fProbe, {Root()});
  for (const char* model : {"Tessel_C620", "Tessel_H840"}) {
    const Reply reply = server.Send(std::string("GETJS ") + model + " -f ppd");
    ASSERT_EQ("FIN GETJS", reply.status) << model;
    const std::vector<std::string> lines = Lines(reply.payload);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("*%ORVCACHE START", lines.front());
    EXPECT_EQ("*%ORVCACHE END", lines.back());
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
      EXPECT_EQ(0u, lines[i].rfind("*%PLIST ", 0)) << lines[i];
    // Pasted after a PPD's first line, as a PPD carries it.
    std::string ppd = ReadFile(Fixture("specifiers.ppd"));
    // The block goes right behind the first newline, since the reader wants a line before the
    // start marker and the PPD header has to stay first.
    ppd.insert(ppd.find('\n') + 1, reply.payload);
    const std::string path = fDir / (std::string(model) + ".ppd");
    WriteFile(path, ppd);
    const AUrl url(AOrvString(path.c_str()), false);
    std::unique_ptr<AJobSettings> back(DeserializeJobSettigsFromPPD(url.GetCFURL()));
    // Expected settings are computed in this process, not taken from the server, so the check
    // covers both the computation and the round trip through the PPD.
    EXPECT_TRUE(*back == *ComputedSettings(model)) << model;
    EXPECT_TRUE(back->IsImmutable());
    // Exit status 0 from cupstestppd shows that the added lines leave the file a conforming PPD,
    // as lines beginning with "*%" are comments there.
    EXPECT_EQ(0, std::system(("cupstestppd -q '" + path + "'").c_str())) << model;
  }
}

TEST_F(ServerGetJS, PlistFormsToFileCompressedAndToThePipe) {
  const auto computed = ComputedSettings("Tessel_C620");
  ServerProcess server(fProbe, {Root()});
  const std::string plain = fDir / "plain.plist";
  const std::string packed = fDir / "packed.plist.gz";
  EXPECT_EQ("FIN GETJS", server.Send("GETJS Tessel_C620 -o " + plain).status);
  EXPECT_EQ("FIN GETJS", server.Send("GETJS Tessel_C620 -o " + packed + " -c gz").status);
  EXPECT_EQ("FIN GETJS",
            server.Send("GETJS Tessel_C620 -f plist -o " + plain + ".2 -c zip").status);
  EXPECT_EQ(0, ReadFile(plain).rfind("<?xml", 0));
  EXPECT_TRUE(*ReadSettingsFile(plain, false) == *computed);
  EXPECT_TRUE(*ReadSettingsFile(plain + ".2", false) == *computed);  // other words ignored
  const std::string gz = ReadFile(packed);
  ASSERT_GE(gz.size(), 2u);
  // 0x1f 0x8b are the two bytes that open every gzip file.
  EXPECT_EQ("\x1f\x8b", gz.substr(0, 2));
  EXPECT_TRUE(*ReadSettingsFile(packed, true) == *computed);
  // An independent gunzip has to give the plain file byte for byte, which is stricter than equal
  // settings.
  ASSERT_EQ(0, std::system(("gunzip -c '" + packed + "' > '" + packed + ".out'").c_str()));
  EXPECT_EQ(ReadFile(plain), ReadFile(packed + ".out"));
  // Without "-o" the stored settings come on the pipe, uncompressed even
  // with "-c gz".
  for (const char* line : {"GETJS Tessel_C620", "GETJS Tessel_C620 -c gz"}) {
    const Reply reply = server.Send(line);
    EXPECT_EQ("FIN GETJS", reply.status) << line;
    EXPECT_EQ(ReadFile(plain), reply.payload) << line;
    EXPECT_TRUE(*ReadSettingsBytes(reply.payload) == *computed) << line;
  }
}

TEST_F(ServerGetJS, PrebuiltSettingsWinAndTheCacheKeyDecidesRebuilds) {
  const auto computed = ComputedSettings("Tessel_H840");
  // The altered copies let each reply be traced to its source: first is in the file when the
  // server loads it, second replaces it later, and computed is what comes without a file. The
  // assertions make sure that first can be told from both others.
  const auto first = Changed(*computed, 0);
  const auto second = Changed(*computed, 1);
  ASSERT_FALSE(*first == *computed);
  ASSERT_FALSE(*first == *second);
  WriteSettingsFile(Prebuilt("Tessel_H840"), *first);
  ServerProcess server(fProbe, {Root()});
  const auto get = [&](const std::string& line) {
    const Reply reply = server.Send(line + " -f ppd");
    EXPECT_EQ("FIN GETJS", reply.status) << line << ": " << reply.payload;
    return BlockSettings(reply.payload);
  };
  EXPECT_TRUE(*get("GETJS Tessel_H840") == *first);
  WriteFile(Prebuilt("Tessel_H840"), "");
  // From here the file holds second, so a reply equal to first can only come from the cache.
  WriteSettingsFile(Prebuilt("Tessel_H840"), *second);
  // Same model, no region or version: the cached settings.
  EXPECT_TRUE(*get("GETJS Tessel_H840") == *first);
  // 1.0 and US are the values in force when none are given, so naming them is no change and does
  // not rebuild.
  EXPECT_TRUE(*get("GETJS Tessel_H840 -v 1.0 -r US") == *first);
  // An unknown region fails and leaves the cache as it was.
  EXPECT_EQ("ERR Invalid region name.", server.Send("GETJS Tessel_H840 -r Mars").status);
  EXPECT_TRUE(*get("GETJS Tessel_H840") == *first);
  // Another version rebuilds.
  EXPECT_TRUE(*get("GETJS Tessel_H840 -v \"2.0\"") == *second);
  // With the file gone, second can come only from the cache, which now holds version 2.0.
  std::filesystem::remove(Prebuilt("Tessel_H840"));
  EXPECT_TRUE(*get("GETJS Tessel_H840 -v 2.0") == *second);
  // Another region rebuilds, with that region's code in force for the new
  // model object; the next model keeps the cached region.
  const auto japan = ComputedSettings("Tessel_H840", RegionUtils::kRegionJapan);
  ASSERT_FALSE(*japan == *computed);
  EXPECT_TRUE(*get("GETJS Tessel_H840 -r Japan") == *japan);
  EXPECT_TRUE(*get("GETJS Tessel_C620") ==
              *ComputedSettings("Tessel_C620", RegionUtils::kRegionJapan));
  EXPECT_TRUE(*get("GETJS Tessel_C620 -r US") == *ComputedSettings("Tessel_C620"));
}

TEST_F(ServerGetJS, Errors) {
  ServerProcess server(fProbe, {Root()});
  const std::string out = fDir / "out.plist";
  EXPECT_EQ("ERR Invalid -f option value for GETJS command.",
            server.Send("GETJS Tessel_C620 -f xml -o " + out).status);
  // The output file is opened before the "-f" value is refused, so the failed command leaves an
  // empty file behind.
  EXPECT_TRUE(FileExists(out));
  EXPECT_EQ("", ReadFile(out));
  EXPECT_EQ("ERR Invalid arguments for GETJS command.", server.Send("GETJS Tessel_C620 -q").status);
  EXPECT_EQ("ERR Unknown printer model passed to ACRPrinterInformation::Create: Nope",
            server.Send("GETJS Nope").status);
  EXPECT_EQ("FIN GETJS", server.Send("GETJS \"Tessel_C620\" -f ppd").status);
}

// --- GETDPN

TEST(ServerGetDPN, IconTable) {
  // A model without a default icon or discovery node is no error: the payload is empty and the
  // status FIN. Naming a links type twice or not at all is refused.
  const ListCase cases[] = {
      {"icon entry", "GETDPN Gamma -icon", "Gamma.icns\n", "FIN GETDPN"},
      {"no default icon", "GETDPN Beta -icon", "", "FIN GETDPN"},
      {"no discovery node", "GETDPN \"Alpha_One\" -icon", "", "FIN GETDPN"},
      {"unknown model", "GETDPN Nope -icon", "", "ERR Unknow printer model."},
      {"two -icon", "GETDPN Gamma -icon -icon", "", "ERR Multiple definition of links type."},
      {"-icc then -icon", "GETDPN Gamma -icc -icon", "", "ERR Multiple definition of links type."},
      {"unknown option", "GETDPN Gamma -png", "", "ERR Invalid arguments for GETDPN command."},
      {"no links type", "GETDPN Gamma", "", "ERR Invalid links type."},
      {"-o without its path", "GETDPN Gamma -icon -o", "", "ERR Missing argument"},
  };
  ServerProcess server(Driver(), {FixtureTree()});
  for (const ListCase& c : cases) {
    const Reply reply = server.Send(c.line);
    EXPECT_EQ(c.payload, reply.payload) << c.label;
    EXPECT_EQ(c.status, reply.status) << c.label;
  }
}

TEST(ServerGetDPN, OutputFiles) {
  TempDir dir;
  ServerProcess server(Driver(), {FixtureTree()});
  EXPECT_EQ("FIN GETDPN",
            server.Send("GETDPN Gamma -o " + (dir / "a") + " -icon -o " + (dir / "b")).status);
  // The last "-o" wins and the first path is not even created, so files are opened only once all
  // options are read.
  EXPECT_FALSE(FileExists(dir / "a"));
  EXPECT_EQ("Gamma.icns\n", ReadFile(dir / "b"));
  EXPECT_EQ("ERR Invalid links type.", server.Send("GETDPN Gamma -o " + (dir / "c")).status);
  EXPECT_TRUE(FileExists(dir / "c"));
  EXPECT_EQ("", ReadFile(dir / "c"));
}

TEST(ServerGetDPN, ICCPathsDecodedBelowTheICCRoot) {
  TempDir dir;
  const std::string icc = dir / "ICC root";
  // The root ends in a slash, yet the expected paths hold a single one before the name. Its blank
  // has to appear as a blank in the reply, not percent-encoded. The directory itself is never
  // created, so the command does not depend on it existing.
  ServerProcess server(Probe(), {"-icc-root", icc + "/", SampleRoot()});
  const Reply reply = server.Send("GETDPN Tessel_C620 -icc");
  ASSERT_EQ("FIN GETDPN", reply.status) << reply.payload;
  const std::vector<std::string> lines = Lines(reply.payload);
  // The order of the paths is not fixed here, so the three known names are looked up in a set;
  // further lines are allowed as long as they lie below the root.
  const std::set<std::string> paths(lines.begin(), lines.end());
  for (const char* name :
       {"TesselC620_Plain.icc", "TesselC620_Glossy.icc", "TesselC620_Generic.icc"})
    EXPECT_EQ(1u, paths.count(icc + "/" + name)) << name << " in\n" << reply.payload;
  for (const std::string& line : lines) EXPECT_EQ(0u, line.rfind(icc + "/", 0)) << line;
  // The cache now holds the model: the icon needs no model object.
  EXPECT_EQ("Tessel_C620.icns\n", server.Send("GETDPN Tessel_C620 -icon").payload);
}

// --- DEBUG

TEST(ServerDebug, HelpAndSubCommands) {
  const std::string usage =
      "list-settings <model name> [enabled-state] [dependences] [values] [check]\n";
  const ListCase cases[] = {
      {"help", "DEBUG help", usage, "FIN DEBUG"},
      {"words after help", "DEBUG help list-settings x", usage, "FIN DEBUG"},
      {"no sub command", "DEBUG", "", "ERR Invalid sub command"},
      {"shortened", "DEBUG list", "", "ERR Invalid sub command"},
      {"no model", "DEBUG list-settings", "", "ERR Missing argument"},
      {"unknown model", "DEBUG list-settings Nope", "",
       "ERR Unknown printer model passed to ACRPrinterInformation::Create: Nope"},
  };
  ServerProcess server(Probe(), {SampleRoot()});
  for (const ListCase& c : cases) {
    const Reply reply = server.Send(c.line);
    EXPECT_EQ(c.payload, reply.payload) << c.label;
    EXPECT_EQ(c.status, reply.status) << c.label;
  }
}

TEST(ServerDebug, ListSettingsOptionsAndCheck) {
  ServerProcess server(Probe(), {SampleRoot()});
  for (const char* model : {"Tessel_C620", "Tessel_H840"}) {
    const auto settings = ComputedSettings(model);
    // Settings that are enabled states are left out of the plain listing, so the expected line
    // count is the size less this number; with 10 settings of which 3 are enabled states, 7 lines
    // come.
    std::size_t enabledState = 0;
    for (const auto& s : *settings) enabledState += s->IsEnabledState() ? 1 : 0;
    const std::string name = std::string("\"") + model + "\"";
    const std::vector<std::string> plain =
        Lines(server.Send("DEBUG list-settings " + name).payload);
    EXPECT_EQ(settings->size() - enabledState, plain.size()) << model;
    for (const std::string& line : plain) {
      EXPECT_EQ(std::string::npos, line.find("(enabled state)")) << line;
      EXPECT_NE(std::string::npos, line.find(": ")) << line;
    }
    // The unknown word and the repeated option change nothing; one enabled-state is enough to list
    // each setting.
    const std::vector<std::string> all = Lines(
        server.Send("DEBUG list-settings " + name + " enabled-state bogus enabled-state").payload);
    EXPECT_EQ(settings->size(), all.size()) << model;
    const Reply values = server.Send("DEBUG list-settings " + name + " values");
    EXPECT_EQ("FIN DEBUG", values.status);
    const std::vector<std::string> valueLines = Lines(values.payload);
    ASSERT_EQ(plain.size(), valueLines.size());
    // The values option keeps the order and text of the plain lines and appends " : " and the
    // values, so line i can be compared with line i.
    for (std::size_t i = 0; i < plain.size(); ++i)
      EXPECT_EQ(0u, valueLines[i].rfind(plain[i] + " : ", 0)) << valueLines[i];
    const Reply deps = server.Send("DEBUG list-settings " + name + " dependences");
    std::size_t dependencyLines = 0;
    for (const std::string& line : Lines(deps.payload)) {
      if (line.rfind("<-(", 0) == 0 || line.rfind("->(", 0) == 0) {
        ++dependencyLines;
        EXPECT_NE(std::string::npos, line.find(") ")) << line;
      }
    }
    // Lines without an arrow prefix must number the same as the plain listing, so dependences adds
    // lines and drops none.
    EXPECT_EQ(Lines(deps.payload).size(), plain.size() + dependencyLines);
    const Reply check = server.Send("DEBUG list-settings " + name + " check enabled-state");
    EXPECT_EQ("FIN DEBUG", check.status);
    const std::vector<std::string> checked = Lines(check.payload);
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ("FAILED: 0", checked.back()) << model;
    std::size_t checking = 0;
    for (const std::string& line : checked) checking += line.rfind("Checking ", 0) == 0 ? 1 : 0;
    // The check passes over enabled states even when the enabled-state option is given; the last
    // line holds the failure total.
    EXPECT_EQ(settings->size() - enabledState, checking) << model;
  }
}

// --- GETATTRIBUTE

std::string FindAttr(const std::string& path, const char* keyword) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // libcups itself serves as the reference for the expected values. A missing file, keyword or
  // value becomes an empty string, like the server's empty line.
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (ppd == nullptr) return "";
  // A null specifier accepts the keyword under any specifier, and the first match is taken.
  ppd_attr_t* attr = ppdFindAttr(ppd, keyword, nullptr);
  // The string is copied here because ppdClose frees the attribute.
  std::string value = attr && attr->value ? attr->value : "";
  ppdClose(ppd);
#pragma GCC diagnostic pop
  return value;
}

TEST_F(ServerGetJS, GetAttributeAnswersAsThePPDReaderAndLeavesTheCache) {
  const std::string ppd = Fixture("specifiers.ppd");
  // Without these checks, an empty value from both sides would pass the table and prove nothing.
  ASSERT_EQ("Orv Tessel C620", FindAttr(ppd, "ModelName"));
  ASSERT_FALSE(FindAttr(ppd, "OrvProfile").empty());
  // Missing files, keywords and arguments give an empty line with FIN, not ERR. The quotes count
  // as part of the path, so the quoted row names a file that does not exist.
  const ListCase cases[] = {
      {"model name", "GETATTRIBUTE " + ppd + " ModelName", FindAttr(ppd, "ModelName") + "\n",
       "FIN GETATTRIBUTE"},
      {"keyword under several specifiers", "GETATTRIBUTE " + ppd + " OrvProfile extra",
       FindAttr(ppd, "OrvProfile") + "\n", "FIN GETATTRIBUTE"},
      {"missing keyword", "GETATTRIBUTE " + ppd + " NoSuchKeyword", "\n", "FIN GETATTRIBUTE"},
      {"missing file", "GETATTRIBUTE /nonexistent.ppd ModelName", "\n", "FIN GETATTRIBUTE"},
      {"quoted path is not unquoted", "GETATTRIBUTE \"" + ppd + "\" ModelName", "\n",
       "FIN GETATTRIBUTE"},
      {"no arguments", "GETATTRIBUTE", "\n", "FIN GETATTRIBUTE"},
  };
  const auto computed = ComputedSettings("Tessel_H840");
  const auto first = Changed(*computed, 0);
  WriteSettingsFile(Prebuilt("Tessel_H840"), *first);
  ServerProcess server(fProbe, {Root()});
  // This command puts the pre-built settings in the cache; once the file is removed, only the
  // cache can still supply them.
  EXPECT_EQ("FIN GETJS", server.Send("GETJS Tessel_H840 -o " + (fDir / "js")).status);
  std::filesystem::remove(Prebuilt("Tessel_H840"));
  for (const ListCase& c : cases) {
    const Reply reply = server.Send(c.line);
    EXPECT_EQ(c.payload, reply.payload) << c.label;
    EXPECT_EQ(c.status, reply.status) << c.label;
  }
  // Still the cached (pre-built) settings: the command did not touch the cache.
  const Reply js = server.Send("GETJS Tessel_H840 -f ppd");
  EXPECT_TRUE(*BlockSettings(js.payload) == *first);
}

// A value, a cut-off line or a path can never make the server say what it
// did not do: values that hold line ends or backslashes are escaped on their
// line, a last line without its newline (a client that died mid-write) is
// not run, and a path holding a NUL byte is refused.
TEST(ServerReplies, NoValueOrLineForgesAReply) {
  TempDir dir;
  const std::string ppd = dir / "inject.ppd";
  // A quoted PPD value may run over several lines, so this one holds text that looks like a status
  // line. The second value holds a backslash and an n, not a line end.
  WriteFile(ppd,
            "*PPD-Adobe: \"4.3\"\n*OrvInjected: \"one\nFIN GETATTRIBUTE\nERR forged\"\n"
            "*OrvSlash: \"a\\n\"\n");
  // A line end becomes a backslash and an n, while a backslash is doubled, so the two values stay
  // distinct in the reply. The NUL is added as a one-character string because a plain C string
  // would end there.
  const ListCase cases[] = {
      {"NUL in a path", "LIST models -o " + (dir / "cut") + std::string(1, '\0') + "off", "",
       "ERR Invalid command line: it holds a NUL byte"},
      {"line ends escaped", "GETATTRIBUTE " + ppd + " OrvInjected",
       "one\\nFIN GETATTRIBUTE\\nERR forged\n", "FIN GETATTRIBUTE"},
      {"backslash escaped", "GETATTRIBUTE " + ppd + " OrvSlash", "a\\\\n\n", "FIN GETATTRIBUTE"},
  };
  ServerProcess server(Driver(), {FixtureTree()});
  for (const ListCase& c : cases) {
    const Reply reply = server.Send(c.line);
    EXPECT_EQ(c.payload, reply.payload) << c.label;
    EXPECT_EQ(c.status, reply.status) << c.label;
  }
  // As a C string the path would end at the NUL and name this file.
  EXPECT_FALSE(FileExists(dir / "cut"));
  // No newline follows, so closing the pipe ends the input in the middle of a line; the server
  // must exit with status 0, print nothing and create no file.
  server.Write("LIST models -o " + (dir / "unterminated"));
  std::string rest;
  EXPECT_EQ(0, server.Close(&rest));
  EXPECT_EQ("", rest);
  EXPECT_FALSE(FileExists(dir / "unterminated"));
}

}  // namespace
}  // namespace servertest
