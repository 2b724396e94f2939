// The engine's object: creation, start-up, the board side and the events.

#include "scanner/engine/CKivra.h"

#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/TransformMap.h"
#include "scanner/pipeline/model/cImageModel.h"
#include "scanner/pipeline/stages/CDibHeader.h"
#include "scanner/pipeline/stages/TKivraWindow.h"
#include "scanner/services/KivraErrors.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// The ids the engine publishes, in the order it publishes them.
const COLLAB_MSG kPublished[] = {
    kIMerrorCode,
    kIMallowedRect,
    kIMsaveFileURL,
    kIMrequestedDeviceName,
    kIMcancel,
    kIMselectionMade,
    kIMtwain48bitEnabled,
    kIMjpegQuality,
    kIMsuppressProgress,
    kIMmuteEvents,
    kIMlockScannerSelectionRect,
    kIMjpegProgressive,
    kIMadfPrintScaleToFit,
    kIMcopyScanEnabled,
    kIMautoRotateScanFromAPF,
    kIMmorePages,
    kIMchooseDevice,
    kIMdeviceUsed,
    kIMabortRequested,
    kIMretinexScaledGeometry,
    kIMprefAutoExposure,
    kIMprefAutoColor,
    kIMprefAutoThreshold,
    kIManalysisDisabled,
    kIMtwainInfoQuery,
};

// The ids it subscribes to, in order. 20026, 20028, 20255 and 20256 have
// no name (the last two no publisher either).
const COLLAB_MSG kSubscribed[] = {
    kIMwindowCreated,
    kIMwindowLines,
    kIMwindowDone,
    kIMrotateTo90,
    kIMwindowErase,
    kIMselection,
    kIMautoSelectRect,
    kIMspeedModeRect,
    kIMphotoStateRestored,
    kIMdrawRect,
    kIMscanAreaRect,
    kIMoutputWidth,
    kIMoutputHeight,
    kIMselectionWidth,
    kIMselectionHeight,
    kIMhistogramChanged,
    kIMbwHistogram,
    kIMscanDataStarted,
    kIMfinalScanBegin,
    kIMfinalScanEnd,
    20255,
    20256,
    kIMoutputUnits,
    kIMselectionAspectLock,
    kIMpercentScale,
    kIMpercentDone,
    kIMdevicePercent,
    kIMimageType,
    kIMrotateClockwise,
    kIMrotateCounterClockwise,
    kIMrotateSetDefault,
    kIMrotateSet90,
    kIMrotateSet180,
    kIMrotateSet270,
    kIMresetOrientation,
    20026,
    20028,
    kIMtoneControl,
    kIMmidtoneHueX,
    kIMmidtoneHueY,
    kIMgamma,
    kIMhighlight,
    kIMshadow,
    kIMmidtoneGamma,
    kIMsaturation,
    kIMfinalResolution,
    kIMsharpenLevel,
    kIMautoSharpenEnabled,
    kIMpassBegin,
    kIMpassIdle,
    kIMblackWhiteThreshold,
    kIMwhiteLevel,
    kIMblackLevel,
    kIMenhancedColorByDefault,
    kIMenhancedColorEnabled,
    kIMdustAndScratchEnabled,
    kIMdustAndScratchLevel,
    kIMs3lReflectiveEnabled,
    kIMs3lTMAEnabled,
    kIMhwDustAndScratchEnabled,
    kIMkodachromeEnabled,
};

// The windows' callbacks reach the sinks only while their ids are heard.
const COLLAB_MSG kWindowIds[] = {kIMwindowCreated, kIMwindowLines, kIMwindowDone};

// Function-local, so it is ready whenever it is first asked for. A null member makes
// FinalConstruct use the built-in maker.
KivraMakers& Makers() {
  static KivraMakers makers;
  return makers;
}

std::unique_ptr<cCollabMap> MakeBoard() { return std::make_unique<cCollabMap>(); }

// Holds the model by value, so the model lives and dies with this adapter; the board must outlive
// both.
class RealImageModel final : public KivraImageModel {
 public:
  explicit RealImageModel(cCollabMap* board) : fModel(board) {}

 private:
  orv::model::cImageModel fModel;
};

std::unique_ptr<KivraImageModel> MakeImageModel(cCollabMap* board) {
  return std::make_unique<RealImageModel>(board);
}

std::unique_ptr<CKivra>& Engine() {
  static std::unique_ptr<CKivra> engine;
  return engine;
}

}  // namespace

// ---------------------------------------------------------------------------
// The one engine.

namespace {
KVInterface::Maker gMaker = nullptr;
}  // namespace

// Counts for the next engine made; one that already exists is left alone. The previous maker is
// answered so that the caller can put it back.
KVInterface::Maker KVInterface::SetMaker(Maker maker) {
  const Maker previous = gMaker;
  gMaker = maker;
  return previous;
}

// The object is stored before FinalConstruct runs, so a nested GetKivra during construction finds
// it instead of making a second engine. The HRESULT is not passed on: callers get the engine even
// when its board or model could not be made. A maker must not answer null.
CKivra* KVInterface::GetKivra() {
  if (Engine() == nullptr) {
    Engine() = gMaker != nullptr ? gMaker() : std::make_unique<CKivra>();
    Engine()->FinalConstruct();
  }
  return Engine().get();
}

// reset() empties the pointer before it deletes the engine, so a sink that disconnects meanwhile
// finds none; the next GetKivra builds a fresh one.
void KVInterface::ReleaseKivra() { Engine().reset(); }

CKivraEvents::CKivraEvents(bool connect) {
  if (connect) Connect();
}

CKivraEvents::~CKivraEvents() { Disconnect(); }

void CKivraEvents::Connect() {
  // A nonzero cookie means connected, so a second Connect does nothing. Connecting makes the
  // engine if there is none.
  if (m_cookie == 0) KVInterface::GetKivra()->ConnectEvents(this, &m_cookie);
}

void CKivraEvents::Disconnect() {
  if (m_cookie == 0) return;
  // A sink that outlives the engine has nothing to leave: no new engine
  // is made for it.
  if (Engine() != nullptr) Engine()->DisconnectEvents(m_cookie);
  m_cookie = 0;
}

// ---------------------------------------------------------------------------
// Creation.

CKivra::CKivra() : cCollaborator(nullptr) {
  m_allowedRect.bottom = 332;
  m_allowedRect.right = 254;
}

CKivra::~CKivra() {
  m_foreground = 1;
  m_notInForeground = 0;
  // The model was built over the board and the engine is still attached to it, so both let go
  // before the board is deleted.
  m_model.reset();
  PutCollabMap(nullptr);
  m_board.reset();
}

KivraMakers CKivra::SetMakers(KivraMakers makers) {
  const KivraMakers previous = Makers();
  Makers() = makers;
  return previous;
}

// The order matters: the engine joins the board and publishes its ids before the model is made
// over the same board, and subscribes only after that. Defaults need the model and come last. A
// failed allocation becomes E_FAIL.
HRESULT CKivra::FinalConstruct() {
  m_foreground = 0;
  m_notInForeground = 1;
  if (m_board == nullptr) {
    try {
      m_board = (Makers().board != nullptr ? Makers().board : &MakeBoard)();
    } catch (const std::bad_alloc&) {
      m_board.reset();
    }
    if (m_board == nullptr) {
      m_constructed = 1;
      return E_FAIL;
    }
  }
  PutCollabMap(m_board.get());
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  try {
    m_model = (Makers().model != nullptr ? Makers().model : &MakeImageModel)(m_board.get());
  } catch (const std::bad_alloc&) {
    m_model.reset();
  }
  for (COLLAB_MSG id : kSubscribed) CoSubscribe(id);
  if (m_model != nullptr) SetDefaults();
  m_constructed = 1;
  return m_model != nullptr ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------
// Start-up, idle, shut-down.

namespace {

// What start-up does for a status of the network device.
enum class NetworkStep { kGoOn, kAskForPaper, kRefuse, kInUse };
struct NetworkRow {
  std::int32_t status;
  const char* trace;
  NetworkStep step;
};
// The two tables differ in statuses 2 and 3: a first start asks for paper on 2 and goes on with 3,
// a later one the other way round.
const NetworkRow kFirstStart[] = {
    {1, "Starting NETWORK_SCAN_READY\n", NetworkStep::kGoOn},
    {2, "Starting NETWORK_SCAN_WAITING\n", NetworkStep::kAskForPaper},
    {3, "Starting NETWORK_CANCEL\n", NetworkStep::kGoOn},
    {4, "Starting NETWORK_ERROR\n", NetworkStep::kRefuse},
    {33, "Starting Network Scanner In Use\n", NetworkStep::kInUse},
};
const NetworkRow kLaterStart[] = {
    {1, "Running NETWORK_SCAN_READY\n", NetworkStep::kGoOn},
    {2, "Running NETWORK_SCAN_WAITING\n", NetworkStep::kGoOn},
    {3, "Running NETWORK_CANCEL\n", NetworkStep::kAskForPaper},
    {4, "Running NETWORK_ERROR\n", NetworkStep::kRefuse},
    {33, "Starting Network Scanner In Use\n", NetworkStep::kInUse},
};

}  // namespace

// A status with no row, such as 0, counts as no objection and gives S_OK.
HRESULT CKivra::CheckNetworkDevice(bool first) {
  const std::int32_t status = CollabInt(CoGetValue(kIMnetworkDeviceStatus));
  for (const NetworkRow& row : first ? kFirstStart : kLaterStart) {
    if (row.status != status) continue;
    ATLTRACE("%s", row.trace);
    switch (row.step) {
      case NetworkStep::kAskForPaper: {
        const std::int32_t answer = FireLoadPaperDialog();
        if (answer == 4) {
          // Unless the status changes meanwhile, this 3 makes the next Startup, by then a later
          // start, reach kAskForPaper and put the question again.
          CoPutValue(kIMnetworkDeviceStatus, 3);
          return KV_S_STARTUP_DEFERRED;
        }
        return answer == 5 ? KV_E_NETWORK_DEVICE : S_OK;
      }
      case NetworkStep::kRefuse:
        return KV_E_NETWORK_DEVICE;
      case NetworkStep::kInUse:
        PutError(kivra_error::kNetworkScannerInUse);
        return KV_E_NETWORK_DEVICE;
      default:
        return S_OK;
    }
  }
  return S_OK;
}

HRESULT CKivra::Startup() {
  if (m_constructed == 0) return S_OK;
  if (m_started != 0 && Busy() && CollabInt(CoGetValue(kIMdeviceKind)) == 5) return S_OK;
  const bool first = m_started == 0;
  if (first) {
    // Set before the message goes out: a message that comes back meanwhile makes an EventHandler,
    // which would call Startup again while m_started is 0.
    m_started = 1;
    CoPostMessage(kIMstartUp);
  }
  if (m_wiaScan == 0) {
    const HRESULT network = CheckNetworkDevice(first);
    // Compared with S_OK so that KV_S_STARTUP_DEFERRED ends the call as well; the steps below then
    // do not run.
    if (network != S_OK) return network;
  }
  if (first) {
    // A factor of 1.5 becomes a default of 150 percent; 1.0 or less leaves the default alone.
    const double scale = CoGetDouble(kIMspfTmaScale) * 100.0;
    if (scale > 100.0) m_percentScaleDefault = scale;
  }
  CoPostMessage(kIMallowedRect);
  FirePreferences();
  return S_OK;
}

HRESULT CKivra::Idle() {
  if (m_foreground == 0) CoPostMessage(kIMidle);
  return S_OK;
}

HRESULT CKivra::Shutdown() {
  // Both flags are raised before the message, so a listener that asks for kIMcancel or
  // kIMabortRequested while shutting down is told 1.
  m_cancel = 1;
  m_abort = 1;
  CoPostMessage(kIMshutDown);
  for (COLLAB_MSG id : kWindowIds) CoCancelSubscription(id);
  CoUnPublish(kIMallowedRect);
  return S_OK;
}

// m_foreground and m_notInForeground are kept as opposites; change them together. Idle posts
// nothing while m_foreground is set.
void CKivra::EnterForeground() {
  m_foreground = 1;
  m_notInForeground = 0;
}

void CKivra::LeaveForeground() {
  m_foreground = 0;
  m_notInForeground = 1;
}

bool CKivra::Busy() { return CollabInt(CoGetValue(kIMisBusy)) != 0; }

bool CKivra::ErrorPending() { return CollabInt(CoGetValue(kIMerrorCode)) != 0; }

// ---------------------------------------------------------------------------
// Sinks and events.

HRESULT CKivra::ConnectEvents(IKivraEvents* sink, std::int32_t* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  // The reference taken here is given back in DisconnectEvents. Cookies only count up, so the
  // map's order is the order of connection and a departed sink's cookie is not given to a new one.
  sink->AddRef();
  *cookie = ++m_cookies;
  m_sinks[*cookie] = sink;
  return S_OK;
}

// A cookie that is no longer known is no error; only 0, which marks an unconnected sink, is
// refused.
HRESULT CKivra::DisconnectEvents(std::int32_t cookie) {
  if (cookie == 0) return E_INVALIDARG;
  const auto it = m_sinks.find(cookie);
  if (it != m_sinks.end()) {
    it->second->Release();
    m_sinks.erase(it);
  }
  return S_OK;
}

template <class Call>
void CKivra::EachSink(Call call) {
  // A sink may disconnect itself or others during its call: walk by cookie.
  for (auto it = m_sinks.begin(); it != m_sinks.end();) {
    const std::int32_t cookie = it->first;
    call(it->second);
    // With cookies 1, 2 and 4, a first sink that disconnects 1 and 2 leaves upper_bound(1) at 4.
    // Sinks connected during the walk get higher cookies and are reached in the same walk.
    it = m_sinks.upper_bound(cookie);
  }
}

CKivra::EventHandler::EventHandler(CKivra* engine) : m_engine(engine) {
  // Messages can arrive before anyone has called Startup; the first one then starts the engine.
  if (m_engine->m_constructed == 0 || m_engine->m_started == 0) m_engine->Startup();
  ++m_engine->m_depth;
}

CKivra::EventHandler::~EventHandler() {
  if (--m_engine->m_depth == 0) {
    // Only the outermost handler flushes. The depth is held at 1 meanwhile, so handlers made by
    // messages the sinks cause go from 2 back to 1 and leave their bits to the running FlushEvents
    // loop.
    m_engine->m_depth = 1;
    m_engine->FlushEvents();
    m_engine->m_depth = 0;
  }
}

void CKivra::EventHandler::FireUIChanged() { m_engine->Raise(kUIEvent, "Add UI Event\n"); }
void CKivra::EventHandler::FireDimensionChanged() {
  m_engine->Raise(kDimensionsEvent, "Add Dimensions Event.\n");
}
void CKivra::EventHandler::FireDrawRectChanged() {
  m_engine->Raise(kDrawRectEvent, "Add Drawrect Event.\n");
}
void CKivra::EventHandler::FireSelectionRectChanged() {
  m_engine->Raise(kSelectionEvent, "Add Selrect Event.\n");
}
void CKivra::EventHandler::FireHistogramChanged() {
  m_engine->Raise(kHistogramEvent, "Add Histogram Event.\n");
}

void CKivra::Raise(std::uint32_t bit, const char* trace) {
  ATLTRACE("%s", trace);
  // One bit for each kind of event: however often it is raised before the flush, the sinks hear of
  // it once.
  m_pending |= bit;
}

void CKivra::FlushEvents() {
  static const std::uint32_t kPriority[] = {kDimensionsEvent, kSelectionEvent, kDrawRectEvent,
                                            kUIEvent, kHistogramEvent};
  while (m_pending != 0) {
    ATLTRACE("Firing an event (0x%d)\n", static_cast<int>(m_pending));
    std::uint32_t bit = 0;
    // The search starts over from the top for each event: with selection and UI pending, a
    // selection sink that raises dimensions has those sent before the UI.
    for (std::uint32_t candidate : kPriority) {
      if ((m_pending & candidate) != 0) {
        bit = candidate;
        break;
      }
    }
    if (bit == 0) {  // bits no sink operation answers
      m_pending = 0;
      break;
    }
    // Cleared before the sinks run, so that a raise during the call is kept for another round.
    m_pending &= ~bit;
    EachSink([bit](IKivraEvents* sink) {
      switch (bit) {
        case kDimensionsEvent:
          sink->DimensionsChanged();
          break;
        case kSelectionEvent:
          sink->SelectionRectChanged();
          break;
        case kDrawRectEvent:
          sink->DrawRectChanged();
          break;
        case kUIEvent:
          sink->UpdateUIControls();
          break;
        default:
          sink->HistogramChanged();
          break;
      }
    });
  }
}

void CKivra::FireErrorEvents() {
  EachSink([](IKivraEvents* sink) { sink->ErrorHandler(); });
}

void CKivra::FirePreferences() {
  CoGetValue(kIMautoColorEnabled);
  // The sinks are called first so that values they put on the board in answer are included in the
  // copies below.
  EachSink([](IKivraEvents* sink) { sink->MessageCallback(2); });
  // An XPA scan of a photo negative forces auto colour on, ahead of the copy, so m_prefAutoColor
  // takes it up too.
  if (CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0 &&
      CollabInt(CoGetValue(kIMphotoNegativeEnabled)) != 0) {
    CoPutValue(kIMautoColorEnabled, 1);
  }
  m_prefAutoExposure = CollabInt(CoGetValue(kIMautoExposureEnabled)) != 0;
  m_prefAutoColor = CollabInt(CoGetValue(kIMautoColorEnabled)) != 0;
  m_prefAutoThreshold = CollabInt(CoGetValue(kIMautoThresholdEnabled)) != 0;
  m_prefEnhancedColor = CollabInt(CoGetValue(kIMenhancedColorEnabled)) != 0;
}

HRESULT CKivra::LoadPreferences() {
  // FirePreferences calls the sinks, which may change m_bestQualityAPF; the value held before is
  // put back. While the engine is busy the preferences are left as they are.
  const std::uint8_t bestQuality = m_bestQualityAPF;
  if (!Busy()) FirePreferences();
  m_bestQualityAPF = bestQuality;
  return S_OK;
}

// Walks by hand rather than through EachSink because the first answer of 3, 4 or 5 ends the walk.
// If sink 1 answers 0 and sink 2 answers 4, the error is kCancelled, the result is 4, and later
// sinks are not asked. Without a deciding answer the result is 0.
std::int32_t CKivra::FireLoadPaperDialog() {
  for (auto it = m_sinks.begin(); it != m_sinks.end();) {
    const std::int32_t cookie = it->first;
    const HRESULT answer = it->second->MessageCallback(3);
    if (answer == 4) {
      PutError(kivra_error::kCancelled);
      return 4;
    }
    if (answer == 5) {
      PutError(kivra_error::kCommunicationFailed);
      return 5;
    }
    if (answer == 3) return 3;
    it = m_sinks.upper_bound(cookie);
  }
  return 0;
}

void CKivra::ImageEvent(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t count,
                        std::uint8_t* data) {
  EachSink([&](IKivraEvents* sink) {
    const HRESULT answer = sink->ImageCallback(type, a, b, count, data);
    // For types 1 and 6 each answer overwrites m_cancel, so the last sink decides and an earlier
    // cancel can be lifted. Type 10 can only set it.
    if (type == 1 || type == 6) {
      m_cancel = answer == 1;
    } else if (type == 10 && answer == 1) {
      m_cancel = 1;
    }
  });
}

void CKivra::WindowCreated() {
  const auto* dib = CollabRecord<CDibHeader>(CoGetValue(kIMwindowCreated));
  // Header and colour table go to the sinks as one block that lives until this method returns; a
  // sink must copy what it wants to keep.
  std::vector<std::uint8_t> packed;
  if (dib != nullptr) {
    const BITMAPINFOHEADER& header = *dib->GetBitmapInfoHeader();
    std::size_t entries = header.biClrUsed;
    // Zero biClrUsed means the full table for up to 8 bits: 8 bits give 256 entries and 40 + 4 *
    // 256 = 1064 bytes, while 24 bits give none and 40 bytes.
    if (entries == 0 && header.biBitCount <= 8) entries = std::size_t(1) << header.biBitCount;
    packed.resize(sizeof(BITMAPINFOHEADER) + 4 * entries);
    std::memcpy(packed.data(), &header, sizeof header);
    const RGBQUAD* table = dib->GetColorTable();
    const std::size_t have = table != nullptr ? dib->colorCount() : 0;
    // Entries the source table lacks stay zero from the resize.
    for (std::size_t i = 0; i < entries && i < have; ++i) {
      std::memcpy(packed.data() + sizeof header + 4 * i, &table[i], 4);
    }
  }
  ImageEvent(1, 0, 0, static_cast<std::int32_t>(packed.size()),
             packed.empty() ? nullptr : packed.data());
}

void CKivra::WindowLines() {
  const auto* lines = CollabRecord<Tbuffer>(CoGetValue(kIMwindowLines));
  TwindowBand band;
  // The band is filled as three 32-bit integers, so TwindowBand must keep that layout.
  CoGetValue(kIMwindowBand, reinterpret_cast<std::int32_t*>(&band), 3);
  std::int32_t count = 0;
  std::uint8_t* data = nullptr;
  if (lines != nullptr) {
    data = lines->data();
    const std::int32_t bytesPerLine = lines->map() != nullptr ? lines->map()->fBytesPerRow : 0;
    // `end` is exclusive: first 10 and end 18 at 2550 bytes a row make 20400 bytes. The data stays
    // in the Tbuffer and is not copied here.
    count = (band.end - band.first) * bytesPerLine;
  }
  ImageEvent(2, 0, CollabInt(CoGetValue(kIMpercentDone)), count, data);
}

// ---------------------------------------------------------------------------
// The board side.

void CKivra::PutError(std::int32_t code) { CoPutValue(kIMerrorCode, code); }

COLLAB_VALUE CKivra::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMerrorCode:
      return m_error;
    case kIMallowedRect:
      // The address of the member itself is answered, so it is good only while the engine lives.
      return CollabAddress(&m_allowedRect);
    case kIMsaveFileURL:
      return CollabAddress(&m_saveFileURL);
    case kIMrequestedDeviceName:
      return CollabAddress(static_cast<LPOLESTR>(m_requestedDeviceName));
    case kIMcancel:
      return m_cancel != 0;
    case kIMselectionMade: {
      TrectBase drawn;
      TrectBase view;
      CoGetValue(kIMdrawRect, &drawn);
      CoGetValue(kIMselection, &view);
      // A selection that differs from the drawn rectangle counts as made. When the two are equal,
      // a positive m_selection still does, which is why AdjustSelectionRect leaves an empty one
      // empty.
      if (!drawn.EqualRect(view)) return 1;
      return Positive(m_selection) ? 1 : 0;
    }
    case kIMtwain48bitEnabled:
      return m_twain48bit != 0;
    case kIMjpegQuality:
      return m_jpegQuality;
    case kIMsuppressProgress:
      return m_suppressProgress != 0;
    case kIMmuteEvents:
      return m_mute != 0;
    case kIMlockScannerSelectionRect:
      return m_lockScannerSelection != 0;
    case kIMjpegProgressive:
      return m_jpegProgressive != 0;
    case kIMadfPrintScaleToFit:
      return m_adfPrintScaleToFit != 0;
    case kIMcopyScanEnabled:
      return m_copyScan != 0;
    case kIMautoRotateScanFromAPF:
      // Asking the sinks first gives them the chance to set m_autoRotateFromAPF before it is read.
      EachSink([](IKivraEvents* sink) { sink->MessageCallback(4); });
      return m_autoRotateFromAPF != 0;
    case kIMchooseDevice: {
      // The first sink to answer 0x80000 or 0x80001 decides and the rest are not asked; without
      // either the answer is 0.
      for (auto it = m_sinks.begin(); it != m_sinks.end();) {
        const std::int32_t cookie = it->first;
        const HRESULT answer = it->second->MessageCallback(6);
        if (answer == 0x80000) return 1;
        if (answer == 0x80001) return 2;
        it = m_sinks.upper_bound(cookie);
      }
      return 0;
    }
    case kIMabortRequested:
      return m_abort != 0;
    case kIMprefAutoExposure:
      return m_prefAutoExposure != 0;
    case kIMprefAutoColor:
      return m_prefAutoColor != 0;
    case kIMprefAutoThreshold:
      return m_prefAutoThreshold != 0;
    case kIMtwainInfoQuery:
      return m_twainInfoRead != 0;
    default:  // kIMmorePages, kIMdeviceUsed, kIMretinexScaledGeometry, kIManalysisDisabled
      return 0;
  }
}

void CKivra::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    case kIMerrorCode: {
      // An error put while the sinks are being told of one is ignored, so an ErrorHandler cannot
      // start a second round and m_error keeps the first code.
      if (m_inError != 0) return;
      m_inError = 1;
      m_error = CollabInt(value);
      if (m_error != 0) {
        // The feeder found empty at the start of a next sheet the engine
        // previews by itself is the end of the stack, not a fault: the
        // pass's end keeps the pages previewed.
        if (m_error == kivra_error::kFeederEmpty && m_autoNextPage != 0) {
          // This way out skips the common reset below, so the guard has to be dropped here.
          // m_error keeps kFeederEmpty, which EndOfPass looks for.
          m_inError = 0;
          break;
        }
        if (m_error == kivra_error::kCancelled && CollabInt(CoGetValue(kIMadfEnabled)) != 0 &&
            CollabInt(CoGetValue(kIMadfType)) == 0) {
          CoPostMessage(kIMwindowErase);
        }
        FireErrorEvents();
      }
      m_inError = 0;
      break;
    }
    case kIMallowedRect:
      if (const TrectBase* rect = CollabRecord<TrectBase>(value)) m_allowedRect = *rect;
      break;
    case kIMcancel:
      m_cancel = value != 0;
      break;
    case kIMmuteEvents:
      m_mute = value != 0;
      if (m_mute == 0) CoPostMessage(kIMmuteEvents);
      break;
    case kIMadfPrintScaleToFit:
      m_adfPrintScaleToFit = static_cast<std::uint8_t>(value);
      break;
    case kIMdeviceUsed:
      m_deviceUsed = CollabInt(value);
      break;
    default:
      break;
  }
}

void CKivra::CoReceiveMessage(COLLAB_MSG id) {
  // Muted messages are dropped, not queued, and do not start the engine, as no EventHandler is
  // made.
  if (m_mute != 0) return;
  // Lives to the end of the method: the events raised below go out when it is destroyed, after the
  // board work of the case is done.
  EventHandler events(this);
  const bool tracking = m_tracking != 0;
  switch (id) {
    case kIMhistogramChanged:
    case kIMbwHistogram:
      events.FireHistogramChanged();
      break;
    case kIMpercentDone:
      ImageEvent(10, CollabInt(CoGetValue(kIMthermometerStatus)),
                 CollabInt(CoGetValue(kIMpercentDone)), 0, nullptr);
      break;
    case kIMfinalScanBegin:
    case kIMfinalScanEnd:
      // Both ends of the final scan drop an old cancel before the sinks are called.
      m_cancel = 0;
      ImageEvent(id == kIMfinalScanBegin ? 8 : 9, 0, 0, 0, nullptr);
      break;
    case kIMpassBegin:
      // EndOfPass spends the two flags separately: the first when it handles the preview's pages,
      // the second only when it clears the profile.
      m_previewPass1 = m_previewPass2 = CollabInt(CoGetValue(kIMscanMode)) == 1;
      break;
    case kIMpassIdle:
      EndOfPass(events);
      break;
    case kIMrotateTo90:
      ImageEvent(4, 1, 0, 0, nullptr);
      break;
    case kIMscanDataStarted:
      ImageEvent(6, 0, 0, 0, nullptr);
      break;
    case kIMselectionWidth:
    case kIMselectionHeight:
      AdjustSelectionRect();
      if (!tracking) events.FireSelectionRectChanged();
      break;
    case kIMoutputWidth:
    case kIMoutputHeight:
      if (!tracking) events.FireDimensionChanged();
      break;
    case kIMwindowErase:
      ImageEvent(4, 0, 0, 0, nullptr);
      break;
    case kIMdrawRect:
      events.FireDrawRectChanged();
      break;
    case kIMselection:
      // While tracking, a changed selection is reported as new dimensions, and
      // kIMwindowSelectionRect is left alone.
      if (tracking) {
        events.FireDimensionChanged();
      } else {
        AdjustSelectionRect();
        events.FireSelectionRectChanged();
      }
      break;
    case kIMscanAreaRect:
      CoGetValue(kIMselection, &m_selection);
      AdjustSelectionRect();
      break;
    case kIMwindowCreated:
      if (CollabInt(CoGetValue(kIMwindowValid)) != 0) WindowCreated();
      break;
    case kIMwindowLines:
      if (CollabInt(CoGetValue(kIMwindowValid)) != 0) WindowLines();
      break;
    case kIMwindowDone:
      ImageEvent(3, 0, 0, 0, nullptr);
      break;
    case kIMautoSelectRect:
      CoPutValue(kIMselectionRect, 1);
      CoGetValue(kIMautoSelectRect, &m_selection);
      // If this put comes back as a kIMselection message, its handler nests inside `events` and
      // raises the same bit, so outside tracking the sinks hear of one change.
      CoPutValue(kIMselection, m_selection);
      AdjustSelectionRect();
      events.FireSelectionRectChanged();
      break;
    case kIMspeedModeRect:
      CoGetValue(kIMspeedModeRect, &m_selection);
      CoPutValue(kIMselection, m_selection);
      AdjustSelectionRect();
      events.FireSelectionRectChanged();
      break;
    case kIMphotoStateRestored:
      CoGetValue(kIMselection, &m_selection);
      AdjustSelectionRect();
      events.FireSelectionRectChanged();
      break;
    case kIMmuteEvents:
      events.FireHistogramChanged();
      if (!tracking) events.FireUIChanged();
      break;
    default:
      if (!tracking) events.FireUIChanged();
      break;
  }
}

void CKivra::EndOfPass(EventHandler& events) {
  if (m_uiEventAtPassEnd != 0) {
    // The flag is spent on one pass, for which the page handling below is skipped.
    m_uiEventAtPassEnd = 0;
    events.FireUIChanged();
    return;
  }
  // Copied, then cleared: the old value tells whether the engine started this pass itself, and the
  // flag is raised again below only if it starts another.
  const bool autoNextPage = m_autoNextPage != 0;
  m_autoNextPage = 0;
  if (m_previewPass1 != 0) {
    m_previewPass1 = 0;
    m_lockScannerSelection = 0;
    const bool cachedRescan = CollabInt(CoGetValue(kIMrescanCapable)) != 0 &&
                              CollabInt(CoGetValue(kIMnoRescanActive)) == 0;
    if (!cachedRescan) {
      if (autoNextPage && CollabInt(CoGetValue(kIMerrorCode)) == kivra_error::kFeederEmpty) {
        // The stack has ended: its first page is shown again, the pages
        // previewed are kept for the saves.
        PutError(kivra_error::kNone);
        CoPutValue(kIMcurrentPageADFMultiPagePreview, 1);
        m_adfPreviewPage = 1;
        m_newPreviewPending = 1;
      } else if (CollabInt(CoGetValue(kIMadfEnabled)) != 0 &&
                 CollabInt(CoGetValue(kIMadfReady)) != 0) {
        if (ErrorPending()) {
          ResetForNewPreview();
        } else {
          ++m_previewPageCount;
          // The put can itself bring an error, hence the second ErrorPending check before the next
          // sheet is started.
          CoPutValue(kIMcurrentPageADFMultiPagePreview, m_previewPageCount);
          if (!ErrorPending()) {
            ++m_adfPreviewPage;
            m_newPreviewPending = 0;
            // Raised before kIMpreviewStart goes out, so that a feeder found empty at that point
            // is taken by CoPublisherPutValue as the end of the stack.
            m_autoNextPage = 1;
            CoPostMessage(kIMcachePageChanged);
            CoPostMessage(kIMpreviewStart);
            ClearSelection();
          } else {
            ResetForNewPreview();
          }
        }
      } else {
        if (!ErrorPending()) {
          CoPutValue(kIMcurrentPageADFMultiPagePreview, 1);
          if (CollabInt(CoGetValue(kIMerrorCode)) >= 2) {
            ResetForNewPreview();
          } else {
            m_adfPreviewPage = 1;
          }
        }
        m_newPreviewPending = 1;
      }
    }
  }
  m_pageChangeBlocked = 0;
  // A feeder that still has a sheet ready postpones this: the profile name stays for the next
  // page's pass.
  if (m_previewPass2 != 0 && m_clearProfileAfterPreview != 0 && m_profileName.Length() != 0 &&
      CollabInt(CoGetValue(kIMadfReady)) == 0) {
    m_previewPass2 = 0;
    m_clearProfileAfterPreview = 0;
    m_profileName = CComBSTR();
  }
}

void CKivra::AdjustSelectionRect() {
  TrectBase tracking;
  TrectBase view;
  CoGetValue(kIMwindowSelectionRect, &tracking);
  CoGetValue(kIMselection, &view);
  // Put only when different, which spares the board a needless change.
  if (!tracking.EqualRect(view)) CoPutValue(kIMwindowSelectionRect, view);
  // An empty m_selection stays empty; a positive one follows the board's selection.
  if (Positive(m_selection)) m_selection = view;
}
