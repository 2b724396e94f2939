/*
 * Asks a printer on the loopback interface for its PJL status, turns the reply into a CF
 * dictionary and serves that through a printer status class made by a named factory.
 * InitializeStatusInfo must come first, as it stores the URI that Update connects to; each Update
 * then replaces the whole dictionary under the object's mutex. Counts of objects and
 * initializations go to one process-wide record with its own lock. The last two functions build
 * the plist text of a status step.
 */
#include "tests/support/SimulatedPrinter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "driver/io/IIOConnection.h"
#include "driver/status/IKeyValueInfo.h"
#include "driver/status/IPrinterStatus.h"
#include "driver/status/pens/IPens.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AMutex.h"
#include "tests/support/CounterStatus.h"

namespace orv_test {

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// One status block of the printer at `uri`, or "" when it does not answer
// within the guard (a generous bound: the updater gives up long before).
std::string AskStatus(const std::string& uri) {
  // Only the port is taken from the URI, the digits after its last colon; the connection goes to
  // the loopback address whatever host the URI names.
  size_t colon = uri.rfind(':');
  int port = std::stoi(uri.substr(colon + 1));
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The 10 seconds bound each recv, not the whole exchange.
  timeval guard{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  std::string block;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "\x1b%-12345X@PJL INFO STATUS\r\n\x1b%-12345X";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t got;
      // A block may arrive in several pieces, and the form feed marks its end. A close, error or
      // timeout before it ends the loop too, and the partial text is then dropped in favour of an
      // empty string.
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

// The keys of a status block (see Key).
CFMutableDictionaryRef StoreOf(const std::string& block) {
  // The caller owns the returned dictionary. Its callbacks retain what is stored, so the holders
  // below can release their own references.
  CFMutableDictionaryRef store = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  std::istringstream lines(block);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t equal = line.find('=');
    // Lines without an equals sign, such as an echoed command or the form feed, carry no key. The
    // split is at the first sign, so a value may contain others.
    if (equal == std::string::npos) continue;
    std::string key = line.substr(0, equal), value = line.substr(equal + 1);
    AOrvString name(key.c_str());
    if (key == "duplexer-present") {
      CFDictionarySetValue(store, name.GetCFString(),
                           value == "true" ? kCFBooleanTrue : kCFBooleanFalse);
    } else if (key == "mediasource-info") {
      orv::cf::CFHolder<CFMutableArrayRef> sources(
          CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
      std::istringstream words(value);
      std::string word;
      while (words >> word) {
        orv::cf::CFHolder<CFMutableDictionaryRef> source(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // For the word "4:true", stoi stops at the colon and gives type 4, and the suffix marks
        // the source present; "5:false" gives type 5, not present.
        orv::cf::CFHolder<CFNumberRef> type(Number(std::stoi(word)));
        CFDictionarySetValue(source.get(), CFSTR("mediasource-type"), type.get());
        CFDictionarySetValue(source.get(), CFSTR("mediasource-present"),
                             word.ends_with(":true") ? kCFBooleanTrue : kCFBooleanFalse);
        CFArrayAppendValue(sources.get(), source.get());
      }
      CFDictionarySetValue(store, name.GetCFString(), sources.get());
    } else {
      CFDictionarySetValue(store, name.GetCFString(), AOrvString(value.c_str()).GetCFString());
    }
  }
  return store;
}

class AStore : public IKeyValueInfo {
 public:
  bool ContainsKey(const AOrvString& key) const override {
    return fData && CFDictionaryContainsKey(fData.get(), key.GetCFString());
  }
  // The reference is borrowed from the dictionary and lasts only until Replace drops it, so the
  // caller holds the mutex while using it. Before the first Replace the result is null.
  CFTypeRef GetValueForKey(const AOrvString& key) const override {
    return fData ? CFDictionaryGetValue(fData.get(), key.GetCFString()) : nullptr;
  }
  void Replace(CFDictionaryRef data) { fData.reset(data); }

 private:
  orv::cf::CFHolder<CFDictionaryRef> fData;
};

class ASimPrinterStatus : public ASilentPrinterStatus<ACRPrinterStatus> {
 public:
  ASimPrinterStatus() : fMutex(true) {
    std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
    ++SeenBySimStatus().created;
    ++SeenBySimStatus().alive;
  }
  ~ASimPrinterStatus() override {
    if (fPens != nullptr) fPens->Release();
    std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
    --SeenBySimStatus().alive;
  }
  void FinalConstruct(AConstructParam*) {}

  void InitializeStatusInfo(IIOConnection& connection, const IPrinterInformation&) override {
    uri = connection.GetPrinterURIString();
    fSupported = true;
    std::lock_guard<std::mutex> guard(SeenBySimStatus().lock);
    SeenBySimStatus().uri = uri.GetCString();
    ++SeenBySimStatus().initialized;
  }
  bool GetStatusSupported() const override { return fSupported; }
  void Update() override {
    // The network exchange runs before the mutex is taken, so a slow printer does not block
    // readers of the store. No answer yields an empty dictionary, which still replaces the earlier
    // one.
    CFMutableDictionaryRef store = StoreOf(AskStatus(uri.GetCString()));
    AMutex::ALock region(fMutex);
    fStore.Replace(store);
  }
  void SetDefaultPensConfig(IPensConfig* fallback) override {
    // Fetches fresh status, as the pens key decides the configuration. If Update throws, the store
    // keeps its earlier content and the choice is made from that.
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
        // The fallback is the caller's, so it gets a reference of its own to match the Release
        // that fPens receives later.
        config->AddRef();
      }
    }
    // The old configuration is released only after the new one is held, so passing the current one
    // as fallback does not destroy it.
    if (fPens != nullptr) fPens->Release();
    fPens = config;
  }
  IPensConfig* GetPensConfig() const override { return fPens; }
  APrinterStatusSnapshot GetSnapshot() const override {
    return APrinterStatusSnapshot(fStore, fMutex);
  }

 private:
  bool fSupported = false;
  AStore fStore;
  mutable AMutex fMutex;
  IPensConfig* fPens = nullptr;
};

// The class is local to this source, so this static factory object, which carries its name as a
// string, is how it gets created.
ACRPrinterStatus::AClassFactory<ASimPrinterStatus> sSimStatusFactory("ASimPrinterStatus");

}  // namespace

SimStatusSeen& SeenBySimStatus() {
  // Allocated on first use and never deleted, so status objects destroyed during program exit can
  // still lock and update it.
  static SimStatusSeen* seen = new SimStatusSeen;
  return *seen;
}

// The keys go in as they are, so they must already be plist XML, such as several results of Key
// joined together.
std::string StatusStep(const std::string& keys) {
  return "<dict><key>after-ms</key><integer>0</integer><key>status</key><dict>" + keys +
         "</dict></dict>";
}
// Nothing is escaped here: a value with an ampersand or angle bracket must be passed as XML
// entities.
std::string Key(const char* key, const char* value) {
  return std::string("<key>") + key + "</key><string>" + value + "</string>";
}

}  // namespace orv_test
