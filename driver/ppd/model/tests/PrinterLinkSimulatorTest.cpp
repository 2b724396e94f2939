// The installable-options updater over its real printer link: the I/O
// layer's connection to the simulated printer (tests/printer-sim) and a
// printer status of the registry.  The status class is the test's own: it
// asks the simulator for its status block over TCP in the device-status
// protocol (docs/device-status.md) and keeps the keys the updater reads, so
// what the updater answers comes from the printer's script.

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/IIOConnection.h"
#include "driver/ppd/model/AInstallableOptionsUpdater.h"
#include "driver/ppd/model/IPPDUpdater.h"
#include "driver/status/IKeyValueInfo.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/pens/IPens.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/PrinterInformationDouble.h"

namespace ppd_test {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;

class IgnoreSigpipe : public testing::Environment {
 public:
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
};
testing::Environment* const gSigpipe = testing::AddGlobalTestEnvironment(new IgnoreSigpipe);

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::set<std::string> OpenDescriptors() {
  std::set<std::string> names;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

// The AppSocket printer of one test, in a private folder; stopped at the end.
class Simulator {
 public:
  explicit Simulator(const std::string& steps) {
    char pattern[] = "/tmp/ppd-sim-XXXXXX";
    fDir = ::mkdtemp(pattern);
    std::ofstream(fDir + "/script.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" << steps
        << "</array></plist>";
    fPid = ::fork();
    if (fPid == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      std::string script = fDir + "/script.plist", record = fDir + "/record", port = fDir + "/port";
      ::execl(PRINTER_SIM, PRINTER_SIM, "appsocket", "--script", script.c_str(), "--record",
              record.c_str(), "--port-file", port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 5000 && !std::filesystem::exists(fDir + "/port"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fPort = std::stoi(ReadFile(fDir + "/port"));
  }
  ~Simulator() {
    ::kill(fPid, SIGTERM);
    ::waitpid(fPid, nullptr, 0);
    std::filesystem::remove_all(fDir);
  }
  std::string URI() const { return "socket://127.0.0.1:" + std::to_string(fPort) + "/?snmp=false"; }
  std::string Record() const { return ReadFile(fDir + "/record"); }

 private:
  std::string fDir;
  pid_t fPid = -1;
  int fPort = 0;
};

// One status block of the printer at `uri`, or "" when it does not answer
// within the guard (a generous bound: the updater gives up long before).
std::string AskStatus(const std::string& uri) {
  size_t colon = uri.rfind(':');
  int port = std::stoi(uri.substr(colon + 1));
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval guard{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  std::string block;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "\x1b%-12345X@PJL INFO STATUS\r\n\x1b%-12345X";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t got;
      while (block.find('\f') == std::string::npos &&
             (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        block.append(buffer, static_cast<size_t>(got));
      }
    }
  }
  ::close(fd);
  return block.find('\f') == std::string::npos ? std::string() : block;
}

CFNumberRef Number(int n) { return CFNumberCreate(nullptr, kCFNumberIntType, &n); }

// The keys of a status block: "duplexer-present" as true/false,
// "mediasource-info" as "<type>:<true|false> ...", "pens" as a code name.
CFMutableDictionaryRef StoreOf(const std::string& block) {
  CFMutableDictionaryRef store = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  std::istringstream lines(block);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t equal = line.find('=');
    if (equal == std::string::npos) continue;
    std::string key = line.substr(0, equal), value = line.substr(equal + 1);
    AOrvString name(key.c_str());
    if (key == "duplexer-present") {
      CFDictionarySetValue(store, name.GetCFString(),
                           value == "true" ? kCFBooleanTrue : kCFBooleanFalse);
    } else if (key == "mediasource-info") {
      CFMutableArrayRef sources = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      std::istringstream words(value);
      std::string word;
      while (words >> word) {
        CFMutableDictionaryRef source = CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFNumberRef type = Number(std::stoi(word));
        CFDictionarySetValue(source, AInstallableOptionsUpdater::kMediaSourceTypeAttr, type);
        CFRelease(type);
        CFDictionarySetValue(source, AInstallableOptionsUpdater::kMediaSourcePresentAttr,
                             word.ends_with(":true") ? kCFBooleanTrue : kCFBooleanFalse);
        CFArrayAppendValue(sources, source);
        CFRelease(source);
      }
      CFDictionarySetValue(store, name.GetCFString(), sources);
      CFRelease(sources);
    } else {
      CFDictionarySetValue(store, name.GetCFString(), AOrvString(value.c_str()).GetCFString());
    }
  }
  return store;
}

class AStore : public IKeyValueInfo {
 public:
  ~AStore() override {
    if (fData != nullptr) CFRelease(fData);
  }
  bool ContainsKey(const AOrvString& key) const override {
    return fData != nullptr && CFDictionaryContainsKey(fData, key.GetCFString());
  }
  CFTypeRef GetValueForKey(const AOrvString& key) const override {
    return fData != nullptr ? CFDictionaryGetValue(fData, key.GetCFString()) : nullptr;
  }
  void Replace(CFDictionaryRef data) {
    if (fData != nullptr) CFRelease(fData);
    fData = data;
  }

 private:
  CFDictionaryRef fData = nullptr;
};

// What the printer status saw of the connection, for the test to check.
struct Seen {
  std::mutex lock;
  std::string uri;
  int initialized = 0;
  int alive = 0;
};
Seen& SeenByStatus() {
  static Seen* seen = new Seen;
  return *seen;
}

class ASimPrinterStatus : public ACRPrinterStatus {
 public:
  ASimPrinterStatus() : fMutex(true) {
    std::lock_guard<std::mutex> guard(SeenByStatus().lock);
    ++SeenByStatus().alive;
  }
  ~ASimPrinterStatus() override {
    if (fPens != nullptr) fPens->Release();
    std::lock_guard<std::mutex> guard(SeenByStatus().lock);
    --SeenByStatus().alive;
  }
  void FinalConstruct(AConstructParam*) {}

  void InitializeStatusInfo(IIOConnection& connection, const IPrinterInformation&) override {
    fURI = connection.GetPrinterURIString();
    fSupported = true;
    std::lock_guard<std::mutex> guard(SeenByStatus().lock);
    SeenByStatus().uri = fURI.GetCString();
    ++SeenByStatus().initialized;
  }
  bool GetStatusSupported() const override { return fSupported; }
  void Update() override {
    CFMutableDictionaryRef store = StoreOf(AskStatus(fURI.GetCString()));
    AMutex::ALock region(fMutex);
    fStore.Replace(store);
  }
  void SetDefaultPensConfig(IPensConfig* fallback) override {
    try {
      Update();
    } catch (...) {
    }
    IPensConfig* config = fallback;
    {
      AMutex::ALock region(fMutex);
      CFTypeRef name = fStore.GetValueForKey(AOrvString("pens"));
      if (name != nullptr) {
        config = IPensConfig::Create(AOrvString(static_cast<CFStringRef>(name)), {},
                                     static_cast<InstalledPensType>(0));
      } else if (config != nullptr) {
        config->AddRef();
      }
    }
    if (fPens != nullptr) fPens->Release();
    fPens = config;
  }
  IPensConfig* GetPensConfig() const override { return fPens; }
  APrinterStatusSnapshot GetSnapshot() const override {
    return APrinterStatusSnapshot(fStore, fMutex);
  }

  long GetNextDynamicCounterRequest(bool) override { return -1; }
  long GetMaxResId() override { return -1; }
  void GetPenAlignmentValuesFromPrinter(IPenAlignment*) override {}
  bool GetIOBusy() override { return false; }
  void GetDropVolForPens(std::vector<long>&) override {}
  int GetCartridgeID(unsigned long) const override { return 0; }
  const AOrvString& GetPrinterURI() const override { return fURI; }
  int GetConnectionType() const override { return 0; }
  IIOInterface* GetIOInterface() const override { return nullptr; }
  IPensConfig* GetPenConfigFromDevice() const override { return nullptr; }
  void SetPensConfig(IPensConfig*) const override {}
  IPenRegistry* GetPenRegistry() const override { return nullptr; }
  IPensConfigRegistry* GetPensConfigRegistry() const override { return nullptr; }

 private:
  AOrvString fURI;
  bool fSupported = false;
  AStore fStore;
  mutable AMutex fMutex;
  IPensConfig* fPens = nullptr;
};

ACRPrinterStatus::AClassFactory<ASimPrinterStatus> sSimStatusFactory("ASimPrinterStatus");

class SimModel : public PrinterInformationStub {
 public:
  AOrvString GetModel() const override { return AOrvString("Tessel_H840"); }
  AOrvString GetRegisteredClass(AOrvString key) const override {
    return key == AOrvString("APrinterStatus") ? AOrvString("ASimPrinterStatus")
                                               : AOrvString("AIOThreadedUSBInterfaceFactory");
  }
};

// Setting 15 with the value Pens3.
class SimGenerator : public IPPDGeneratorContext {
 public:
  explicit SimGenerator(const std::string& uri)
      : fURI(uri.c_str()),
        fBundle(AUrl(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver"), true)),
        fPens(AOrvString("OrvPenConfiguration"), AOrvString(), AOrvString("int")) {
    fPens.AddValidValue(
        ASettingValueResource(AIntegerValue::CreateFromParameters(3, AOrvString("Pens3"))));
  }
  IPrinterInformation* GetPrinterInformation() const override { return &fModel; }
  AOrvString GetDeviceURI() const override { return fURI; }
  const ABundle& GetFilterBundle() const override { return fBundle; }
  ASetting* GetSettingForKey(JobSetting) const override { return &fPens; }

 private:
  mutable SimModel fModel;
  AOrvString fURI;
  ABundle fBundle;
  mutable ASetting fPens;
};

std::string StatusStep(const std::string& lines) {
  return "<dict><key>after-ms</key><integer>0</integer><key>status</key><dict>" + lines +
         "</dict></dict>";
}
std::string Key(const char* key, const char* value) {
  return std::string("<key>") + key + "</key><string>" + value + "</string>";
}

class PrinterLinkSimulator : public testing::Test {
 protected:
  void TearDown() override {
    AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(
        AInstallableOptionsUpdater::kPrinterContactLimit);
  }

  struct Answers {
    std::string duplexer, tray, pens;  // "-": no answer
  };
  static Answers Ask(const Simulator& printer) {
    SimGenerator generator(printer.URI());
    IPPDUpdater* updater =
        ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), &generator);
    Answers answers;
    std::string* into[] = {&answers.duplexer, &answers.tray, &answers.pens};
    const char* keywords[] = {"OrvAutoDuplexer", "OrvLowerTray", "OrvPenConfiguration"};
    for (int i = 0; i < 3; ++i) {
      AOrvString value("-");
      updater->GetValue(AOrvString(keywords[i]), value);
      *into[i] = value.GetCString();
    }
    updater->Release();
    return answers;
  }
  // Waits (a generous guard) until every status object and descriptor of
  // the updater is gone.
  static bool Settled(const std::set<std::string>& before) {
    for (int i = 0; i < 600; ++i) {
      bool gone;
      {
        std::lock_guard<std::mutex> guard(SeenByStatus().lock);
        gone = SeenByStatus().alive == 0;
      }
      if (gone && OpenDescriptors() == before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(PrinterLinkSimulator, AnswersWhatThePrinterReports) {
  struct Case {
    const char* name;
    std::string status;
    Answers expected;
  };
  const Case cases[] = {
      {"duplexer and lower tray in",
       Key("duplexer-present", "true") + Key("mediasource-info", "2:false 1:true") +
           Key("pens", "Pens3"),
       {"True", "True", "Pens3"}},
      {"duplexer and lower tray out",
       Key("duplexer-present", "false") + Key("mediasource-info", "1:false"),
       {"False", "False", "-"}},
      {"nothing reported", "", {"-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> before = OpenDescriptors();
    {
      Simulator printer(StatusStep(c.status));
      {
        std::lock_guard<std::mutex> guard(SeenByStatus().lock);
        SeenByStatus().initialized = 0;
      }
      Answers answers = Ask(printer);
      EXPECT_EQ(answers.duplexer, c.expected.duplexer);
      EXPECT_EQ(answers.tray, c.expected.tray);
      EXPECT_EQ(answers.pens, c.expected.pens);
      std::lock_guard<std::mutex> guard(SeenByStatus().lock);
      // One status object, bound to the I/O layer's connection of the URI.
      EXPECT_EQ(SeenByStatus().initialized, 1);
      EXPECT_EQ(SeenByStatus().uri, printer.URI());
    }
    EXPECT_TRUE(Settled(before));
  }
}

TEST_F(PrinterLinkSimulator, ASilentPrinterIsAnsweredFalseWithinTheLimit) {
  AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(std::chrono::milliseconds(200));
  std::set<std::string> before = OpenDescriptors();
  {
    // The printer reads nothing for 3 s, then answers: an updater that
    // waited for it would answer True.
    Simulator printer(StatusStep(Key("duplexer-present", "true") +
                                 Key("mediasource-info", "1:true") + Key("pens", "Pens3")) +
                      "<dict><key>after-ms</key><integer>0</integer><key>stop-reading</key>"
                      "<integer>3000</integer></dict>");
    Answers answers = Ask(printer);
    EXPECT_EQ(answers.duplexer, "-");
    EXPECT_EQ(answers.tray, "-");
    EXPECT_EQ(answers.pens, "-");
    // The worker still waiting holds the status object and the descriptor
    // until the printer answers; then both go.
    EXPECT_TRUE(Settled(before));
  }
}

}  // namespace
}  // namespace ppd_test
