/*
 * Plays the printer's side for tests of the PPD updaters. ScriptedPrinter hands out a status
 * object and a connection; both hold the printer through Part, fail at the step its script names,
 * and record counts and problems in it. Those records change under the printer's lock, but the
 * script's failure step is read without it, so the script must be settled before the objects are
 * used. With a silent script, status calls wait for Release, and WaitUntilGone then waits for the
 * handed-out objects to be destroyed.
 */
#include "driver/ppd/model/tests/UpdaterDoubles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/orvutils/AOrvException.h"

namespace ppd_test {

using namespace com_orv_cups_tessel1_util_1_0;

// A key other than the pen configuration fails with the same exception as a model without pens.
// The returned setting still belongs to whoever set it.
ASetting* GeneratorDouble::GetSettingForKey(JobSetting key) const {
  if (key != kJobSettingPenConfiguration || pens == nullptr) {
    throw AOrvNotFoundException("EXCEPTION. The key [OrvPenConfiguration] is not found.");
  }
  return pens;
}

namespace {

// A read-only view that borrows the dictionary without retaining it, so it must not outlive the
// printer that owns the store.
class Snapshot : public IUpdaterStatusSnapshot {
 public:
  explicit Snapshot(CFDictionaryRef store) : fStore(store) {}
  CFTypeRef GetValueForKey(CFStringRef key) const override {
    return fStore != nullptr ? CFDictionaryGetValue(fStore, key) : nullptr;
  }
  CFIndex GetArraySize(CFStringRef key) const override {
    CFTypeRef value = GetValueForKey(key);
    // The null test comes first because CFGetTypeID needs a real object. An absent key and a value
    // that isn't an array both count as size 0.
    return value != nullptr && CFGetTypeID(value) == CFArrayGetTypeID()
               ? CFArrayGetCount(static_cast<CFArrayRef>(value))
               : 0;
  }
  bool ArrayAttributeExists(CFStringRef key, CFIndex index, CFStringRef subKey) const override {
    // This also covers an absent key and a value that isn't an array, since their size is 0; the
    // cast to an array below relies on it.
    if (index >= GetArraySize(key)) return false;
    CFTypeRef entry = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(GetValueForKey(key)), index);
    return CFGetTypeID(entry) == CFDictionaryGetTypeID() &&
           CFDictionaryContainsKey(static_cast<CFDictionaryRef>(entry), subKey);
  }

 private:
  CFDictionaryRef fStore;
};

// Base of the objects a printer hands out. It counts them in alive, which WaitUntilGone watches.
class Part {
 public:
  // The parameter hides the member of the same name and is empty after the move, so the body must
  // go through this->printer.
  explicit Part(std::shared_ptr<ScriptedPrinter> printer) : printer(std::move(printer)) {
    std::lock_guard<std::mutex> guard(this->printer->lock);
    ++this->printer->alive;
  }
  ~Part() {
    // The guard ends with the destructor's body, before the printer member is released. The mutex
    // is therefore unlocked by the time the last reference can destroy the printer.
    std::lock_guard<std::mutex> guard(printer->lock);
    --printer->alive;
    printer->changed.notify_all();
  }
  void Fail(PrinterScript::Step step, const char* what) {
    if (printer->script.failure == step) {
      throw AOrvBadParameterException(what);
    }
  }
  void BlockIfSilent() {
    std::unique_lock<std::mutex> guard(printer->lock);
    if (printer->script.silent) {
      // Checking released makes a Release that came before the wait count too. After 60 seconds
      // the call goes on anyway, so a forgotten Release can't hang the run for good.
      printer->changed.wait_for(guard, std::chrono::seconds(60), [&] { return printer->released; });
    }
  }

  std::shared_ptr<ScriptedPrinter> printer;
};

class Connection : public IUpdaterConnection, public Part {
 public:
  using Part::Part;
  AOrvString GetIOInterfaceXMLFactoryKey() const override {
    // Fail isn't const but this override has to be; the cast is harmless because Fail only reads
    // the script.
    const_cast<Connection*>(this)->Fail(PrinterScript::kFactoryKeyThrows, "no key");
    return AOrvString("io-usb");
  }
  void InitializeForJob(ABucket&, const AOrvString& ioClass) override {
    Fail(PrinterScript::kInitializeForJobThrows, "Unable to create IOInterface for AUSBInterface");
    // Wrong arguments are noted rather than thrown, so the updater runs on and the test can read
    // all problems at the end. ModelDouble maps the key "io-usb" to this class name.
    if (!(ioClass == AOrvString("AUSBInterface"))) Problem("wrong I/O class");
    initialized = true;
  }
  void OpenIO(ABucket& bucket) override {
    Fail(PrinterScript::kOpenIOThrows, "cannot open");
    if (!initialized) Problem("OpenIO before InitializeForJob");
    if (!(bucket.Find<AOrvString>("IODeviceURIKey") == AOrvString("usb://Orv/Tessel")))
      Problem("wrong URI");
    int fd = bucket.Find<int>("IOStdOutFdKey");
    struct stat info;
    // fstat must succeed before info is read. The descriptor has to be a character device opened
    // for writing only.
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) ||
        (fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY)
      Problem("the output is not /dev/null write-only");
    if (bucket.Find<int>("IOTeeOutFdKey") != -1) Problem("a tee descriptor");
    // Taken only now: Problem locks the same mutex, which isn't recursive, so holding it during
    // the checks above would deadlock.
    std::lock_guard<std::mutex> guard(printer->lock);
    ++printer->opened;
  }
  void CloseIO(ABucket&) override {
    std::lock_guard<std::mutex> guard(printer->lock);
    ++printer->closed;
  }
  void Problem(const char* what) {
    std::lock_guard<std::mutex> guard(printer->lock);
    printer->problems += std::string(what) + "; ";
  }
  bool initialized = false;
};

class Status : public IUpdaterPrinterStatus, public Part {
 public:
  using Part::Part;
  void InitializeStatusInfo(IUpdaterConnection&, const IPrinterInformation&) override {
    Fail(PrinterScript::kInitializeStatusThrows, "no status");
  }
  bool GetStatusSupported() const override { return printer->script.statusSupported; }
  void Update() override {
    // Blocks before the scripted exception, so a silent printer that also fails does so only after
    // Release.
    BlockIfSilent();
    if (printer->script.updateThrows) throw AOrvInternalException("update failed");
  }
  void ReadSnapshot(const std::function<void(const IUpdaterStatusSnapshot&)>& read) override {
    // The snapshot lives only for this call; read must not keep a reference to it.
    Snapshot snapshot(printer->script.store);
    read(snapshot);
  }
  void SetDefaultPensConfig() override { BlockIfSilent(); }
  bool GetPensConfigCodeName(AOrvString& out) override {
    // Without scripted pens, out keeps the caller's value.
    if (!printer->script.pens) return false;
    out = AOrvString(printer->script.pens->c_str());
    return true;
  }
};

}  // namespace

ScriptedPrinter::~ScriptedPrinter() {
  // The constructor copies the script's pointer without a retain, so the printer takes over that
  // one reference. A script with a store can therefore serve only one printer.
  if (script.store != nullptr) CFRelease(script.store);
}

std::shared_ptr<IUpdaterPrinterStatus> ScriptedPrinter::CreatePrinterStatus(
    const IPrinterInformation&) {
  if (script.failure == PrinterScript::kNoStatusObject) return nullptr;
  // shared_from_this needs the printer itself to be held by a shared_ptr.
  return std::make_shared<Status>(shared_from_this());
}

std::shared_ptr<IUpdaterConnection> ScriptedPrinter::CreateForCUPSPrinter(
    const AOrvString& model, const AOrvString& deviceURI, const std::vector<AOrvString>& list,
    const ABundle&) {
  {
    // The inner block gives the lock back before the Connection is made, because Part's
    // constructor takes it again. The attempt is counted even when the script then refuses the
    // connection.
    std::lock_guard<std::mutex> guard(lock);
    ++connections;
    if (!(model == AOrvString("Tessel_H840")) || !(deviceURI == AOrvString("usb://Orv/Tessel")) ||
        !list.empty())
      problems += "wrong connection arguments; ";
  }
  if (script.failure == PrinterScript::kNoConnection) return nullptr;
  return std::make_shared<Connection>(shared_from_this());
}

void ScriptedPrinter::Release() {
  std::lock_guard<std::mutex> guard(lock);
  // Stays true, so later calls on a silent printer don't block either.
  released = true;
  changed.notify_all();
}

bool ScriptedPrinter::WaitUntilGone() {
  std::unique_lock<std::mutex> guard(lock);
  // True at once if nothing is alive, false if objects remain after 60 seconds.
  return changed.wait_for(guard, std::chrono::seconds(60), [&] { return alive == 0; });
}

}  // namespace ppd_test
