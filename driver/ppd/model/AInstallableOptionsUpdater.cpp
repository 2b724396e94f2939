#include "driver/ppd/model/AInstallableOptionsUpdater.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "platform/cf/CFArray.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettings.h"

using namespace com_orv_cups_tessel1_util_1_0;

AInstallableOptionsUpdater::AClassFactory<AInstallableOptionsUpdater>
    AInstallableOptionsUpdater::sFactory("AInstallableOptionsUpdater");

struct AInstallableOptionsUpdater::AContact {
  std::shared_ptr<IUpdaterPrinterStatus> status;
  std::shared_ptr<IUpdaterConnection> connection;
  int nullFd = -1;

  AContact() = default;
  AContact(const AContact&) = delete;
  AContact& operator=(const AContact&) = delete;
  ~AContact() {
    // The status object goes before the connection it was bound to; the
    // descriptor after both, as the I/O layer may write to it until then.
    status.reset();
    connection.reset();
    if (nullFd >= 0) {
      close(nullFd);
    }
  }
};

namespace {

std::atomic<long long> gContactLimitMs{AInstallableOptionsUpdater::kPrinterContactLimit.count()};

// Runs the work on a worker thread and waits for it within the contact
// limit: its result, or nothing when the limit passed (the worker then
// finishes on its own).  An exception of the work is thrown here.
template <class T, class Work>
std::optional<T> WithinLimit(Work work) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> future = promise->get_future();
  std::thread([promise, work]() mutable {
    try {
      promise->set_value(work());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  }).detach();
  if (future.wait_for(std::chrono::milliseconds(gContactLimitMs.load())) !=
      std::future_status::ready) {
    return std::nullopt;
  }
  return future.get();
}

std::optional<bool> BooleanOf(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFBooleanGetTypeID()) {
    return std::nullopt;
  }
  return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
}

// The duplexer's presence flag, if the snapshot has one.
std::optional<bool> DuplexerOf(const IUpdaterStatusSnapshot& snapshot) {
  return BooleanOf(snapshot.GetValueForKey(AInstallableOptionsUpdater::kDuplexerPresentAttr));
}

// The presence flag of the first media source of type 1, if it has one.
std::optional<bool> LowerTrayOf(const IUpdaterStatusSnapshot& snapshot) {
  using U = AInstallableOptionsUpdater;
  CFIndex count = snapshot.GetArraySize(U::kMediaSourceInfoAttr);
  for (CFIndex i = 0; i < count; ++i) {
    if (!snapshot.ArrayAttributeExists(U::kMediaSourceInfoAttr, i, U::kMediaSourceTypeAttr)) {
      continue;
    }
    CFTypeRef array = snapshot.GetValueForKey(U::kMediaSourceInfoAttr);
    if (array == nullptr || CFGetTypeID(array) != CFArrayGetTypeID() ||
        i >= CFArrayGetCount(static_cast<CFArrayRef>(array))) {
      return std::nullopt;
    }
    CFTypeRef entry = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(array), i);
    if (entry == nullptr || CFGetTypeID(entry) != CFDictionaryGetTypeID()) {
      continue;
    }
    CFDictionaryRef source = static_cast<CFDictionaryRef>(entry);
    CFTypeRef type = CFDictionaryGetValue(source, U::kMediaSourceTypeAttr);
    long number = 0;
    if (type == nullptr || CFGetTypeID(type) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(type), kCFNumberLongType, &number)) {
      continue;
    }
    if (number == 1) {
      return BooleanOf(CFDictionaryGetValue(source, U::kMediaSourcePresentAttr));
    }
  }
  return std::nullopt;
}

}  // namespace

void AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(std::chrono::milliseconds limit) {
  gContactLimitMs.store(limit.count());
}

AInstallableOptionsUpdater::AInstallableOptionsUpdater() {
  RegisterKeywordUpdater(AOrvString(kSettingCodeNames[kJobSettingAutoDuplexer]),
                         [this](AOrvString& value) { return GetAutoDuplexer(value); });
  RegisterKeywordUpdater(AOrvString(kSettingCodeNames[kJobSettingLowerTray]),
                         [this](AOrvString& value) { return GetLowerTray(value); });
  RegisterKeywordUpdater(AOrvString(kSettingCodeNames[kJobSettingPenConfiguration]),
                         [this](AOrvString& value) { return GetCurrentPenConfig(value); });
}

AInstallableOptionsUpdater::~AInstallableOptionsUpdater() {
  if (fContact != nullptr && !fGaveUp) {
    std::shared_ptr<AContact> contact = fContact;
    try {
      WithinLimit<bool>([contact] {
        ABucket empty;
        contact->connection->CloseIO(empty);
        return true;
      });
    } catch (...) {
      // Closing is best effort.
    }
  }
}

std::shared_ptr<AInstallableOptionsUpdater::AContact>
AInstallableOptionsUpdater::GetPrinterStatus() {
  if (fContact != nullptr && !fGaveUp) {
    return fContact;
  }
  if (fSetupFailed || fGaveUp) {
    throw AOrvInternalException("The printer was not reached.");
  }
  fSetupFailed = true;  // until the set-up has succeeded
  const IPPDGeneratorContext* generator = GetPPDGenerator();
  IPrinterInformation* information =
      generator != nullptr ? generator->GetPrinterInformation() : nullptr;
  if (information == nullptr) {
    throw AOrvBadParameterException("Invalid Printer Information.");
  }
  std::shared_ptr<IUpdaterPrinterLink> link = UpdaterPrinterLinkHook();
  if (link == nullptr) {
    throw AOrvNotReadyException("ACRPrinterStatus::Create is not available");
  }
  AOrvString model = information->GetModel();
  AOrvString uri = generator->GetDeviceURI();
  ABundle bundle = generator->GetFilterBundle();
  std::optional<std::shared_ptr<AContact>> made =
      WithinLimit<std::shared_ptr<AContact>>([link, information, model, uri, bundle] {
        auto contact = std::make_shared<AContact>();
        contact->status = link->CreatePrinterStatus(*information);
        if (contact->status == nullptr) {
          throw AOrvInternalException("Couldn't create PrinterStatus.");
        }
        contact->connection = link->CreateForCUPSPrinter(model, uri, {}, bundle);
        if (contact->connection == nullptr) {
          throw AOrvInternalException("Couldn't create IOConnection.");
        }
        AOrvString ioClass =
            information->GetRegisteredClass(contact->connection->GetIOInterfaceXMLFactoryKey());
        ABucket job;
        contact->connection->InitializeForJob(job, ioClass);
        contact->status->InitializeStatusInfo(*contact->connection, *information);
        // What the I/O layer would send to its standard output is dropped.
        contact->nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (contact->nullFd < 0) {
          throw AOrvInternalException("Couldn't open /dev/null.");
        }
        ABucket io;
        io.Set(kIODeviceURIKey, uri);
        io.Set(kIOStdOutFdKey, contact->nullFd);
        io.Set(kIOTeeOutFdKey, -1);
        contact->connection->OpenIO(io);
        return contact;
      });
  if (!made) {
    fGaveUp = true;
    throw AOrvInternalException("The printer did not answer in time.");
  }
  fContact = *made;
  fSetupFailed = false;
  return fContact;
}

bool AInstallableOptionsUpdater::GetPresence(
    AOrvString& value, std::optional<bool> (*read)(const IUpdaterStatusSnapshot&)) {
  try {
    std::shared_ptr<AContact> contact = GetPrinterStatus();
    std::optional<std::optional<bool>> answer = WithinLimit<std::optional<bool>>([contact, read] {
      std::optional<bool> present;
      if (!contact->status->GetStatusSupported()) {
        return present;
      }
      try {
        contact->status->Update();
      } catch (...) {
        // The snapshot holds what the status object had before.
      }
      contact->status->ReadSnapshot(
          [&](const IUpdaterStatusSnapshot& snapshot) { present = read(snapshot); });
      return present;
    });
    if (!answer) {
      fGaveUp = true;
      return false;
    }
    if (!answer->has_value()) {
      return false;
    }
    value = AOrvString(**answer ? kPPDTrue : kPPDFalse);
    return true;
  } catch (...) {
    return false;
  }
}

bool AInstallableOptionsUpdater::GetAutoDuplexer(AOrvString& value) {
  return GetPresence(value, DuplexerOf);
}

bool AInstallableOptionsUpdater::GetLowerTray(AOrvString& value) {
  return GetPresence(value, LowerTrayOf);
}

bool AInstallableOptionsUpdater::GetCurrentPenConfig(AOrvString& value) {
  try {
    std::shared_ptr<AContact> contact = GetPrinterStatus();
    std::optional<std::optional<AOrvString>> code =
        WithinLimit<std::optional<AOrvString>>([contact] {
          contact->status->SetDefaultPensConfig();
          AOrvString name;
          if (!contact->status->GetPensConfigCodeName(name)) {
            return std::optional<AOrvString>();
          }
          return std::optional<AOrvString>(name);
        });
    if (!code) {
      fGaveUp = true;
      return false;
    }
    if (!code->has_value()) {
      return false;
    }
    ASetting* setting = GetPPDGenerator()->GetSettingForKey(kJobSettingPenConfiguration);
    if (setting == nullptr) {
      return false;
    }
    ASettingValueResource found = setting->FindValue(**code);
    if (found.empty() || !setting->IsValueValid(found)) {
      return false;
    }
    value = found.ToCodeString();
    return true;
  } catch (...) {
    return false;
  }
}
