// The driver object's state, opening and closing, driver events and the
// error mapping.
#include "scanner/device/kembra/BornOnDate.h"
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/kembra/DeviceLock.h"
#include "scanner/device/profile/ScanAttrib.h"
#include "scanner/services/ScannerAccess.h"

#include <cstring>
#include <string>
#include <vector>

using orv::scandevice::DeviceLock;
using namespace kembra_result;

namespace {

// Widens each wchar_t to 32 bits and adds a closing 0, so "ab" becomes 97, 98, 0. A null text
// gives the single 0, so the buffer is never empty.
std::vector<std::uint32_t> WideText(const wchar_t* text) {
  std::vector<std::uint32_t> wide;
  for (const wchar_t* p = text != nullptr ? text : L""; *p != L'\0'; ++p)
    wide.push_back(std::uint32_t(*p));
  wide.push_back(0);
  return wide;
}

// The bundle's event callback: the context is the caller's sink.
std::int32_t ForwardEvent(void* context, std::uint32_t session, std::uint32_t event,
                          std::uint32_t value, std::uint32_t reserved) {
  // The cast is valid because subscribeDriverEvents stores an IEventCallback pointer as the
  // context.
  return static_cast<Zorla::IEventCallback*>(context)->EventCallback(session, event, value,
                                                                     reserved);
}

}  // namespace

// The log exists from construction on, which is why the methods use fLog without testing it.
CKembra::CKembra() : fLog(std::make_unique<CKembraLog>()) {}

CKembra::~CKembra() = default;

// No references are counted: both calls answer 1 and Release deletes nothing, so the object's
// lifetime is up to whoever created it.
std::uint32_t CKembra::AddRef() { return 1; }
std::uint32_t CKembra::Release() { return 1; }

// Gives null before an open has made the access object and after closeDriver has dropped it.
const OrvInterfaceTable* CKembra::InterfaceTable() const {
  return fScannerAccess ? fScannerAccess->GetTheTable() : nullptr;
}

orv::scandevice::ZorlaErrorContext CKembra::ErrorContext() const {
  orv::scandevice::ZorlaErrorContext context;
  // fScanProps counts only while it is marked valid, so before that an error is mapped as for a
  // scan without the adapter.
  context.scanUsesAdapter = fScanPropsValid != 0 && fScanProps.useXPA != 0;
  context.scrollFed = fDeviceInfo.scannerType == 1;
  context.feederDetail = fFeederDetail;
  context.session = fSession;
  return context;
}

IKembra::Result CKembra::mapZorlaError(std::uint32_t deviceError) {
  return orv::scandevice::MapZorlaError(deviceError, ErrorContext());
}

std::string CKembra::ModelString() const {
  // The length is bounded by the array, so a model name that fills it without a closing 0 is still
  // read correctly.
  return std::string(fDeviceInfo.model, strnlen(fDeviceInfo.model, sizeof fDeviceInfo.model));
}

IKembra::Result CKembra::LoadProfileAttributes(const std::string& baseName) {
  // Replaces attributes loaded earlier. Only the base name carries information from the caller;
  // the cast is there because the constructor takes unsigned bytes.
  fScanAttrib = std::make_unique<CScanAttrib>(
      reinterpret_cast<const unsigned char*>(baseName.c_str()), "", L"", nullptr, 0);
  return 0;
}

// Gives a negative result even when fError maps to none: a call that failed and left fError at 0
// would otherwise look like success, and here becomes kUnknown.
IKembra::Result CKembra::Failed() {
  const Result mapped = MappedError();
  return mapped < 0 ? mapped : kUnknown;
}

IKembra::Result CKembra::CreateScannerInterface(const std::uint8_t*, const wchar_t*,
                                                const IScanner**) {
  // Succeeds without writing the output; OpenDriver takes the scanner from the interface table
  // afterwards.
  return 0;
}

IKembra::Result CKembra::initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                                    std::uint16_t connectionKind, const wchar_t* secondName) {
  return OpenDriver(identifier, deviceName, connectionKind, secondName, Opening::kFull);
}

// Runs the whole opening sequence. Kinds of opening other than kFull leave the optional interfaces
// null, so the steps that test them skip themselves. A failure after the session has opened leaves
// fSessionOpen set and fDriverOpen as it was; closeDriver, or the next open, then ends that
// session.
IKembra::Result CKembra::OpenDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                                    std::uint16_t connectionKind, const wchar_t* secondName,
                                    Opening opening) {
  CKembraHRESULT hr("CKembra::initDriver", &fError);
  const bool full = opening == Opening::kFull;
  // Opened again without closing: the session before ends first.
  if (fSessionOpen != 0) closeDriver();
  fConnectionKind = connectionKind;
  hr = CreateScannerInterface(identifier, secondName, &fScanner);
  if (hr < 0) return hr;

  // The old access object goes first; assigning over it alone would build the new one while the
  // old one still existed.
  fScannerAccess.reset();
  fScannerAccess = std::make_unique<ScannerAccess>();
  const OrvInterfaceTable* table =
      fScannerAccess->Initialize(identifier, deviceName) >= 0 ? InterfaceTable() : nullptr;
  // Without a scanner interface nothing else can run, so this ends before a session is opened.
  if (table == nullptr || table->scanner == nullptr) {
    hr = kCommunicationFailed;
    return hr;
  }
  fScanner = table->scanner;
  fFeeder = table->feeder;
  fAdapter = table->adapter;
  fAdapterLamp = table->adapterLamp;
  fNVRAM = table->nvramWrapper;
  fFrontPanel = table->frontPanel;
  fLampTimeout = table->lampTimeout;
  fProperties = table->properties;
  fCompression = table->compression;
  fDuplex = table->duplex;
  fNetwork = table->network;
  fFeederDetail = full ? table->feederDetail : nullptr;
  fTemplates = full ? table->templates : nullptr;
  fColorMatrix = full ? table->colorMatrix : nullptr;
  fDeviceProfile = full ? table->deviceProfile : nullptr;
  fResCCDInterface = full ? table->resCCD : nullptr;
  fTemplateSelect = full ? table->templateSelect : nullptr;
  fEventNotify = full ? table->eventNotify : nullptr;
  fResolutionInterface = full ? table->resolution : nullptr;

  // Kept in a named vector so that the buffer lives through the open call.
  const std::vector<std::uint32_t> name = WideText(deviceName);
  fError = 0;
  if (fScanner->open(name.data(), connectionKind, &fSession, &fError) < 0) {
    hr = Failed();
    return hr;
  }
  // Set at once, so that closeDriver ends the session if one of the later steps fails.
  fSessionOpen = 1;

  // Each device step runs while nothing has failed; a failed call leaves
  // its mapped error as the result.
  auto call = [&](std::int32_t result) {
    // Mapped immediately, because the next device call may overwrite fError.
    if (result < 0) hr = Failed();
    return result >= 0;
  };
  // For this class's own methods, whose results need no mapping.
  auto step = [&](Result result) {
    if (result < 0) hr = result;
    return result >= 0;
  };
  auto go = [&] { return hr >= 0; };

  // One lock covers all the device queries below and is released just before the driver counts as
  // open.
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) hr = Failed();
  if (go() && call(fScanner->deviceInfo(fSession, &fDeviceInfo, &fError)) && full) {
    // Assigned here but combined with |= for the feeder and the duplexer, which share the ADF
    // entry: a flag from either one is enough.
    f6Color[kSourceFlatbed] = (fDeviceInfo.flags & 8) != 0;
    fHWDS[kSourceFlatbed] = (fDeviceInfo.flags2 & 16) != 0;
  }

  // The lamp: the flatbed's when lit, else the adapter's, else the
  // flatbed's switched on.
  if (go()) {
    std::uint8_t lit = 0;
    // An error in a status query makes go() false, so neither the other lamp's query nor the
    // switching on follows.
    if (step(getLampStatus(&lit, 0)) && lit != 0) {
      fCurrentLamp = kLampFlatbed;
    } else if (go() && step(getLampStatus(&lit, 1)) && lit != 0) {
      fCurrentLamp = kLampXPA;
    } else if (go()) {
      fCurrentLamp = kLampFlatbed;
      step(lampOn(0));
    }
  }
  if (full) fLog->LogType(fCurrentLamp, kLogMessage | kLogText);

  // The record is read in both kinds of opening, but full is tested last, so only a full open
  // drops a feeder that is not present.
  if (go() && fFeeder != nullptr && call(fFeeder->info(fSession, &fFeederInfo, &fError)) && full) {
    if (fFeederInfo.present == 0) {
      fFeeder = nullptr;
    } else {
      f6Color[kSourceADF] |= (fFeederInfo.flags & 8) != 0;
      fHWDS[kSourceADF] |= (fFeederInfo.flags2 & 16) != 0;
    }
  }
  if (go() && fDuplex != nullptr && call(fDuplex->info(fSession, &fDuplexInfo, &fError)) && full) {
    if (fDuplexInfo.present == 0) {
      fDuplex = nullptr;
    } else {
      f6Color[kSourceADF] |= (fDuplexInfo.flags & 8) != 0;
      fHWDS[kSourceADF] |= (fDuplexInfo.flags2 & 16) != 0;
    }
  }
  if (go() && fFeederDetail != nullptr &&
      call(fFeederDetail->info(fSession, &fFeederDetailInfo, &fError)) &&
      fFeederDetailInfo.present == 0)
    fFeederDetail = nullptr;

  if (go() && fAdapter != nullptr && call(fAdapter->info(fSession, &fAdapterInfo, &fError)) &&
      full) {
    if (fAdapterInfo.present == 0) {
      fAdapter = nullptr;
      // Templates belong to the adapter, so without one their count is not asked for either.
      fTemplates = nullptr;
    } else {
      f6Color[kSourceXPA] |= (fAdapterInfo.flags & 8) != 0;
      fHWDS[kSourceXPA] |= (fAdapterInfo.flags2 & 16) != 0;
    }
  }
  if (go() && fTemplates != nullptr &&
      call(fTemplates->count(fSession, &fTemplateCount, &fError)) && fTemplateCount.count != 0) {
    fTemplateInfo = std::make_unique<OrvTemplateInfo[]>(fTemplateCount.count);
    // Runs from the last template to the first, for a count of 3 the indexes 2, 1, 0. The index is
    // signed so that it can reach -1 and end the loop, and the first failure stops the reading.
    for (int index = fTemplateCount.count - 1; index >= 0; --index)
      if (!call(fTemplates->templateInfo(fSession, std::uint32_t(index), &fTemplateInfo[index],
                                         &fError)))
        break;
  }

  if (go() && fFrontPanel != nullptr) call(fFrontPanel->info(fSession, &fFrontPanelInfo, &fError));
  if (go() && fColorMatrix != nullptr)
    call(fColorMatrix->info(fSession, &fColorMatrixInfo, &fError));

  if (go() && fNVRAM != nullptr && call(fNVRAM->info(fSession, &fMemoryInfo, &fError))) {
    if ((fMemoryInfo.flags & 8) != 0) {
      // Uses the model name, so it depends on the device info read earlier.
      fBornOnDate = std::make_unique<COrvSWBornOnDate>(ModelString().c_str(), fNVRAM, fSession);
      if (!fBornOnDate->SetBornOnDate()) {
        // Failed() maps whatever fError holds, so a code is put there before it is called.
        fError = TERR_UNKNOWN;
        hr = Failed();
      }
    }
    std::uint32_t count = 0;
    // The count is read only if the memory's flags announce it. All bits set is taken as no count
    // and stored as 0, where the plain conversion would have given -1.
    if (go() && (fMemoryInfo.flags & 1) != 0 &&
        call(fNVRAM->readValue(fSession, T_NVRAM_SCAN_COUNT, &count, &fError)))
      fScanCount = count == 0xFFFFFFFFu ? 0 : std::int32_t(count);
  }

  if (go() && fCompression != nullptr &&
      call(fCompression->info(fSession, &fCompressionInfo, &fError)))
    fCompressionType = COMPRESSION_TYPE(fCompressionInfo.defaultType);

  // Works for both resolution interfaces, since their list calls have the same form. The flatbed's
  // record is left out because the callers have already read it.
  auto readLists = [&](auto* device, auto* records) {
    // Evaluated when called, after absent parts have been set to null above, so no list is
    // requested for a source that is not there.
    const bool adapter = fAdapter != nullptr || fTemplates != nullptr;
    const bool feeder = fFeeder != nullptr || fDuplex != nullptr || fFeederDetail != nullptr;
    for (int kind : {kResXPAPositive, kResXPANegative, kResADF}) {
      if (!go()) break;
      if (kind == kResADF ? !feeder : !adapter) continue;
      call(device->list(fSession, std::uint32_t(kind), &records[kind], &fError));
    }
  };
  if (go() && fResolutionInterface != nullptr &&
      call(fResolutionInterface->list(fSession, kResFlatbed, &fResolution[kResFlatbed], &fError))) {
    // The flatbed's record decides for all sources: legacy values drop this interface and the
    // block below reads the other one, otherwise the other one is dropped and the remaining lists
    // are read here.
    if (fResolution[kResFlatbed].legacy != 0) {
      fLog->LogString("IResolution supported, but bUseLegacyValues is TRUE, so revert to IResCCD");
      fResolutionInterface = nullptr;
    } else {
      fLog->LogString("IResolution found, not using legacy values, so ignore IResCCD if available");
      fResCCDInterface = nullptr;
      readLists(fResolutionInterface, fResolution);
    }
  }
  if (go() && fResCCDInterface != nullptr &&
      call(fResCCDInterface->list(fSession, kResFlatbed, &fResCCD[kResFlatbed], &fError)))
    readLists(fResCCDInterface, fResCCD);

  // Holds fError from before the profile and event queries, so that a successful open ends with
  // this value rather than one they left behind.
  const std::uint32_t remembered = fError;
  if (go() && fDeviceProfile != nullptr)
    call(fDeviceProfile->profileLength(fSession, &fModelValue, &fError));

  // The model's attributes load whatever happened before; what the load
  // itself asks of the device does not count.
  const std::uint32_t beforeLoad = fError;
  loadScanAttrib();
  // Missing attributes become the result only if nothing failed before; an earlier error takes
  // precedence.
  if (!fScanAttrib && go()) hr = kOutOfMemory;
  fError = beforeLoad;

  if (go() && fEventNotify != nullptr) call(fEventNotify->info(fSession, &fEventsInfo, &fError));
  if (go()) fError = remembered;

  if (go()) call(fScanner->finishOpen(fSession, &fError));
  // Unlock comes first in the condition so that it runs even after a failure, while its own error
  // counts only if there was none.
  if (!lock.Unlock() && go()) hr = Failed();
  if (go()) fDriverOpen = 1;
  return hr;
}

IKembra::Result CKembra::closeDriver() {
  CKembraHRESULT hr("CKembra::closeDriver", &fError);
  // The scan thread is stopped before the session it might still be using is taken down.
  fScanThread.Stop(false);
  // Closing goes on after a failed step, and later calls may overwrite fError, so the first error
  // is kept apart and reported at the end.
  orv::scandevice::FirstError note(&fError);
  if (fSessionOpen != 0) {
    fError = 0;
    DeviceLock lock(fScanner, fSession, &fError);
    if (!lock.Locked()) note(-1);
    // The holds that outlive an operation end with the session.
    if (lock.Locked() || fError == 0) {
      // Each hold is given back with an unlock of its own, and its flag is cleared whatever the
      // result, so a second close does not release it again.
      if (fNetworkReserved != 0) {
        if (fNetwork != nullptr) note(fNetwork->release(fSession, &fError));
        note(fScanner->unlock(fSession, &fError));
        fNetworkReserved = 0;
      }
      if (fADFStackActive != 0) {
        note(fScanner->unlock(fSession, &fError));
        fADFStackActive = 0;
      }
      if (fScannerLocked != 0) {
        // A started scan is ended while the scanner is still locked.
        if (fScanStarted != 0) note(fScanner->endScan(fSession, &fError));
        fScanStarted = 0;
        note(fScanner->unlock(fSession, &fError));
        fScannerLocked = 0;
      }
    }
    if (!lock.Unlock()) note(-1);
    note(fScanner->close(fSession, &fError));
    // Cleared even if the close call failed, so the session is not closed twice.
    fSessionOpen = 0;
  }
  // Dropped only after the session has closed, because fScanner came from this object's table.
  fScannerAccess.reset();
  fDriverOpen = 0;
  // With the properties and geometry marked invalid, CurrentResolutionKind falls back to the
  // flatbed and getGeomControl refuses until they are set again.
  fScanPropsValid = 0;
  fGeomSet = 0;
  if (note.Error() != 0) {
    fError = note.Error();
    hr = Failed();
  }
  return hr;
}

IKembra::Result CKembra::getNotificationEvents(std::uint32_t* flags, std::uint32_t* mask) {
  CKembraHRESULT hr("CKembra::getNotificationEvents", &fError);
  // A device without events is no error here: both outputs become 0, whereas subscribing gives
  // kNoEvents.
  if (flags == nullptr || mask == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *flags = fEventNotify != nullptr ? fEventsInfo.flags : 0;
  *mask = fEventNotify != nullptr ? fEventsInfo.eventMask : 0;
  return hr;
}

IKembra::Result CKembra::subscribeDriverEvents(std::uint32_t mask, Zorla::IEventCallback* sink) {
  CKembraHRESULT hr("CKembra::subscribeDriverEvents", &fError);
  if (sink == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  if (fEventNotify == nullptr) {
    hr = kNoEvents;
    return hr;
  }
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) {
    hr = Failed();
    return hr;
  }
  // The sink travels as the context and comes back to ForwardEvent with each event. Nothing here
  // takes a reference to it, so its owner has to keep it alive while subscribed.
  const OrvEventSink events{sink, ForwardEvent};
  hr = fEventNotify->subscribe(fSession, &events, mask, &fError);
  lock.Unlock();
  return hr;
}

IKembra::Result CKembra::unsubscribeDriverEvents(std::uint32_t mask) {
  CKembraHRESULT hr("CKembra::unsubscribeDriverEvents", &fError);
  if (fEventNotify == nullptr) {
    hr = kNoEvents;
    return hr;
  }
  DeviceLock lock(fScanner, fSession, &fError);
  if (!lock.Locked()) {
    hr = Failed();
    return hr;
  }
  // Only the session and the mask identify what is cancelled; the sink is not named.
  hr = fEventNotify->unsubscribe(fSession, mask, &fError);
  lock.Unlock();
  return hr;
}
