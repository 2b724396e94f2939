/*
 * Runs one TWAIN session as a state machine. HandleEvent decodes an incoming triplet, routes it by
 * data group and type to a handler, and encodes the structure the handler filled in as the answer.
 * Handlers test and move CurrentState in the process-wide globals, while members hold what belongs
 * to this session. Notices to the application go out through the port, and the message itself
 * waits in the globals until MSG_PROCESSEVENT fetches it. A condition code waits there in the same
 * way for DAT_STATUS.
 */
#include "scanner/engine/twain/TwainInterface.h"

#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>

#include "platform/carbon/MacMemory.h"
#include "platform/twain/TwainCapability.h"
#include "scanner/engine/twain/TwainDebug.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"

namespace tw = orv::twain;

namespace {

constexpr TW_UINT16 kHostProcessor = std::endian::native == std::endian::little
                                         ? tw::kProcessorLittleEndian
                                         : tw::kProcessorBigEndian;
constexpr TW_UINT32 kMinBufSize = 131072;
constexpr TW_UINT32 kMaxBufSize = 16777216;
constexpr TW_UINT32 kPreferredBufSize = 1048576;

void Debug(const std::string& text) { IntentDebug::GetMethod().DebugWrite(text, false); }

// Both ends are included, and the test relies on the state constants being numbered in the order
// of the states.
bool InStates(std::int16_t low, std::int16_t high) {
  return Twain().CurrentState >= low && Twain().CurrentState <= high;
}

// A Pascal string of at most 255 characters into a 256-byte field.
void PutPascal(char (&field)[256], const char* text) {
  // The field is cleared first, so no earlier bytes follow a short name. The limit of 255 is what
  // the single length byte can express, and with that byte it fills the field exactly. Clasp.tmp
  // is stored as the byte 9, its nine characters and zeros.
  std::memset(field, 0, sizeof field);
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  field[0] = static_cast<char>(n);
  std::memcpy(field + 1, text, n);
}

// Reads the data item into the structure the triplet carries: false when
// it is shorter than that structure or does not decode.
bool ReadData(const tw::TwainEventRec& record, const std::uint8_t* data, std::size_t size,
              TwainInterface::Triplet& t) {
  const std::size_t n = tw::PayloadLength(size, record.sizeofpData);
  if (t.dg == DG_CONTROL && t.dat == DAT_CAPABILITY) {
    // Only MSG_SET brings a container that must be unpacked; for the other messages the capability
    // structure alone is decoded.
    if (t.msg != MSG_SET) return t.hasData = tw::Decode(data, n, t.cap);
    switch (tw::UnflattenCapabilities(&t.cap, data, n)) {
      case tw::UnflattenResult::kContainer:
        // The incoming handle is remembered apart from cap.hContainer, because a handler may put
        // another container there for the answer. The triplet's destructor uses the two to free
        // each handle once.
        t.received = t.cap.hContainer;
        return t.hasData = true;
      case tw::UnflattenResult::kNoContainer:
        t.cap.hContainer = nullptr;
        return t.hasData = true;
      case tw::UnflattenResult::kBadValue:
      case tw::UnflattenResult::kNoMemory:
        return false;
    }
    return false;
  }
  // A triplet without a structure is accepted with hasData still false, so EncodeData gives it an
  // empty answer.
  if (tw::TripletDataSize(t.dg, t.dat) == 0) return true;
  bool ok = false;
  if (t.dg == DG_CONTROL) {
    switch (t.dat) {
      case DAT_EVENT:
        ok = tw::Decode(data, n, t.event);
        break;
      case DAT_IDENTITY:
        ok = tw::Decode(data, n, t.identityData);
        break;
      case DAT_PENDINGXFERS:
        ok = tw::Decode(data, n, t.pending);
        break;
      case DAT_SETUPMEMXFER:
        ok = tw::Decode(data, n, t.setupMem);
        break;
      case DAT_SETUPFILEXFER:
        ok = tw::Decode(data, n, t.setupFile);
        break;
      case DAT_SETUPFILEXFER2:
        ok = tw::Decode(data, n, t.setupFile2, t.setupFile2Name);
        break;
      case DAT_STATUS:
        ok = tw::Decode(data, n, t.status);
        break;
      case DAT_USERINTERFACE:
        ok = tw::Decode(data, n, t.ui);
        break;
      case DAT_XFERGROUP:
        ok = tw::DecodeXferGroup(data, n, t.xferGroup);
        break;
      default:
        // A type that is not decoded here only has to bring enough bytes; its content is not
        // looked at.
        ok = n >= tw::TripletDataSize(t.dg, t.dat);
        break;
    }
  } else {
    switch (t.dat) {
      case DAT_IMAGEINFO:
        ok = tw::Decode(data, n, t.imageInfo);
        break;
      case DAT_IMAGELAYOUT:
        ok = tw::Decode(data, n, t.layout);
        break;
      case DAT_IMAGEMEMXFER:
        ok = tw::Decode(data, n, t.memXfer);
        if (ok && t.msg == MSG_GET) {
          // The application's buffer: 1 byte to MaxBufSize, never what a
          // record may claim beyond it.
          ok = tw::IsValidMemXferLength(t.memXfer.Memory.Length);
          // The vector is the session's buffer, swapped in by HandleEvent. When the length is the
          // same as for the last strip, the resize allocates nothing and keeps the old bytes,
          // which the transfer then overwrites or clears.
          if (ok) t.memBuffer.resize(t.memXfer.Memory.Length);
        }
        break;
      case DAT_PALETTE8:
        ok = tw::Decode(data, n, t.palette);
        break;
      default:
        ok = n >= tw::TripletDataSize(t.dg, t.dat);
        break;
    }
  }
  t.hasData = ok;
  return ok;
}

// The triplet's structure in its wire form, for the generic answer.
tw::Bytes EncodeData(const TwainInterface::Triplet& t) {
  // Without a decoded structure the answer is empty, even if the triplet itself succeeded.
  if (!t.hasData) return {};
  if (t.dg == DG_CONTROL) {
    switch (t.dat) {
      case DAT_EVENT:
        return tw::Encode(t.event);
      case DAT_IDENTITY:
        return tw::Encode(t.identityData);
      case DAT_PENDINGXFERS:
        return tw::Encode(t.pending);
      case DAT_SETUPMEMXFER:
        return tw::Encode(t.setupMem);
      case DAT_SETUPFILEXFER:
        return tw::Encode(t.setupFile);
      case DAT_SETUPFILEXFER2:
        return tw::Encode(t.setupFile2, t.setupFile2Name);
      case DAT_STATUS:
        return tw::Encode(t.status);
      case DAT_USERINTERFACE:
        return tw::Encode(t.ui);
      case DAT_XFERGROUP:
        return tw::EncodeXferGroup(t.xferGroup);
      default:
        return {};
    }
  }
  switch (t.dat) {
    case DAT_IMAGEINFO:
      return tw::Encode(t.imageInfo);
    case DAT_IMAGELAYOUT:
      return tw::Encode(t.layout);
    case DAT_IMAGEMEMXFER:
      return tw::Encode(t.memXfer);
    case DAT_IMAGENATIVEXFER:
      return tw::EncodeNativeHandle();
    case DAT_PALETTE8:
      return tw::Encode(t.palette);
    default:
      return {};
  }
}

}  // namespace

// When cap.hContainer is still the received handle, the first test skips it and the second line
// frees it, so it is not freed twice. When a handler has replaced it, both are freed. A handler
// that disposes of either one itself must also set that field to null.
TwainInterface::Triplet::~Triplet() {
  if (cap.hContainer != nullptr && cap.hContainer != received) DisposeHandle(cap.hContainer);
  if (received != nullptr) DisposeHandle(received);
}

TwainInterface::TwainInterface(TwainEngine& engine, TwainFolders folders, PortSender port)
    : m_pKivra(engine), fFolders(std::move(folders)), fPort(std::move(port)) {
  m_BitDepth = m_pKivra.get_DeepPixelEnabled() ? 16 : 8;
  StateValues& state = StateValues::Instance();
  // Registers this object by its plain address, which the destructor has to take back. The flags
  // next to it undo what an earlier session may have left, such as its closed mark.
  state.PutTwainInterface(this);
  state.PutTwainClosed(false);
  state.PutTwainInSession(true);
  state.PutTwainShowUI(false);
}

TwainInterface::~TwainInterface() {
  CloseRawFile();
  // However the session ended (closed, its peer gone, a transfer failed),
  // neither the scan nor the image bytes handed over stay behind.
  if (!fFolders.rawFile.empty()) ::unlink(fFolders.rawFile.c_str());
  if (!fFolders.imageFile.empty()) ::unlink(fFolders.imageFile.c_str());
  // The process state never keeps a session that is gone.
  StateValues::Instance().PutTwainInterface(nullptr);
}

// The code waits in the globals until DAT_STATUS reads it or a later triplet that does not fail
// clears it.
TW_UINT16 TwainInterface::Fail(TW_UINT16 condition) {
  Twain().ConditionCode = condition;
  return TWRC_FAILURE;
}

// Runs at the first triplet, before that triplet is decoded. An engine error already standing then
// marks the scanner as not OK for the session: capability triplets fail, the data source cannot be
// enabled, and DAT_STATUS ends the session.
void TwainInterface::StartSession() {
  if (m_pKivra.get_LastError() != 0) m_bScannerOK = false;
  Twain().CurrentState = STATE_DSOPEN;
  m_XferCount = 1;
  if (!UnitsFromEngine()) Twain().ConditionCode = TWCC_BADVALUE;
  m_bSessionStarted = true;
}

// Takes the record as input and as output: Result and sizeofpData are overwritten with the
// answer's. The return value is not success but whether the session is over; TwainEventHandler
// destroys the session when it is true. A refused triplet shows only in record.Result.
bool TwainInterface::HandleEvent(tw::TwainEventRec& record, const std::uint8_t* data,
                                 std::size_t size, TwainAnswer* answer) {
  *answer = TwainAnswer{};
  // From the first triplet on there is an application to notify; before it, TwainMessageClose and
  // SendTwainAppMessage change state or log but send nothing.
  m_bTwainAddress = true;
  if (!m_bSessionStarted) StartSession();
  if (record.processor != kHostProcessor) Debug("Processors DON'T MATCH");

  Triplet t;
  t.identity = record.Source;
  t.dg = record.DG;
  t.dat = record.Dat;
  t.msg = record.Msg;
  m_AppName = tw::ClientName(record.Source);
  // The transfer buffer is the session's, kept from strip to strip.
  t.memBuffer.swap(fMemBuffer);
  const bool read = ReadData(record, data, size, t);
  // The capability is passed on for logging only when it was really decoded.
  DebugWriteTriplet(t.dg, t.dat, t.msg, t.hasData && t.dat == DAT_CAPABILITY ? &t.cap : nullptr);

  TW_UINT16 result = TWRC_FAILURE;
  if (!read) {
    result = Fail(TWCC_BADVALUE);
  } else if (t.dg == DG_CONTROL) {
    result = DS_Control(t);
  } else if (t.dg == DG_IMAGE) {
    result = DS_Image(t);
  } else {
    result = BadProtocol();
  }

  TW_UINT32 answerSize = 0;
  // Results such as TWRC_XFERDONE, TWRC_CANCEL and TWRC_NOTDSEVENT also carry data; only
  // TWRC_FAILURE has none.
  if (result != TWRC_FAILURE) {
    answerSize = tw::kGenericDataSize;
    // A transfer triplet that moved no image, for instance because none was ready, goes to the
    // generic branch below and writes no file.
    const bool transfer = t.transferred && Twain().CurrentState == STATE_XFER;
    if (transfer && t.dat == DAT_IMAGENATIVEXFER) {
      const std::vector<std::uint8_t>& picture = Twain().PictureHandle;
      answerSize = static_cast<TW_UINT32>(picture.size());
      answer->imageBytes = answerSize;
      // The picture goes through the image file, and the answer holds only its size. If the file
      // cannot be written the result turns into a failure here, after the transfer itself had
      // succeeded.
      if (!WriteImageFile(picture.data(), picture.size())) result = Fail(TWCC_LOWMEMORY);
    } else if (transfer && t.dat == DAT_IMAGEMEMXFER) {
      // The length of the whole buffer, not BytesWritten, because the full buffer is written to
      // the file with zeros after the last row.
      answerSize = t.memXfer.Memory.Length;
      answer->imageBytes = answerSize;
      answer->data = tw::Encode(t.memXfer);
      if (!WriteImageFile(t.memBuffer.data(), t.memBuffer.size())) result = Fail(TWCC_LOWMEMORY);
    } else if (t.dg == DG_CONTROL && t.dat == DAT_CAPABILITY) {
      // FlattenCapabilities writes through a plain pointer, so the vector gets the largest
      // possible size first and is cut to the real length afterwards. A length of 0 means failure.
      answer->data.resize(tw::kMaxFlattenedCapability);
      const std::size_t length = tw::FlattenCapabilities(t.cap, answer->data.data());
      answer->data.resize(length);
      answerSize = static_cast<TW_UINT32>(length);
      if (length == 0) result = Fail(TWCC_BADVALUE);
    } else {
      answer->data = EncodeData(t);
    }
  }
  // Tested again because the branches above may have turned a success into a failure; the answer
  // built so far is then thrown away, so a failure never carries data or an image size.
  if (result == TWRC_FAILURE) {
    *answer = TwainAnswer{};
    answerSize = 0;
  } else {
    StateValues::Instance().PutTwainAppName(m_AppName.c_str());
    // For DAT_STATUS nothing is lost here: the earlier code was copied into its structure, and
    // encoded, before this line.
    Twain().ConditionCode = TWCC_SUCCESS;
  }
  record.Result = result;
  record.sizeofpData = answerSize;
  // The triplet dies at the return, so its buffer goes back to the session. The next strip reuses
  // the allocation, and ReadAhead takes the expected strip length from it.
  fMemBuffer.swap(t.memBuffer);
  IntentDebug::GetMethod().DebugValue("Result>>", result, false);
  return m_bTransferComplete;
}

// Announces an image to the application. The state and the waiting message are set before the
// notice is sent, so an application that reacts at once already finds MSG_XFERREADY.
void TwainInterface::PutRequestTransfer(std::int32_t count) {
  m_XferCount = static_cast<TW_INT16>(count);
  TwainGlobals& g = Twain();
  g.TransferReady = 1;
  g.TWMessage = MSG_XFERREADY;
  g.CurrentState = STATE_XFERREADY;
  SendTwainAppMessage();
}

// Takes more than one call. The first marks the session as closed, asks the application to close
// and returns false; a later one finds the mark and returns true. During a save it changes nothing
// and returns false, so the caller has to try again.
bool TwainInterface::Shutdown() {
  Debug("Entered Shutdown");
  if (m_bSaving) return false;
  if (m_bSessionClosed) return true;
  TwainMessageClose(true);
  StateValues::Instance().PutTwainClosed(true);
  m_bSessionClosed = true;
  return false;
}

// Closes without the tests Shutdown makes, even during a save. With send false the close is only
// recorded and no notice goes to the application.
void TwainInterface::RequestClose(bool send) {
  Debug("RequestClose");
  TwainMessageClose(send);
  StateValues::Instance().PutTwainClosed(true);
  m_bSessionClosed = true;
}

// Drops the pending image and leaves MSG_CLOSEDSREQ waiting. This happens even when no notice is
// sent, so an application that polls with MSG_PROCESSEVENT learns of the close anyway. It replaces
// a message that was still waiting.
void TwainInterface::TwainMessageClose(bool send) {
  Debug("Entering TwainMessageClose");
  TwainGlobals& g = Twain();
  g.TransferReady = 0;
  g.CurrentState = STATE_DSENABLED;
  g.TWMessage = MSG_CLOSEDSREQ;
  if (!m_bTwainAddress) return;
  Debug("After m_bTwainAddress");
  if (m_bTwainCancelSent || !send) return;
  Debug("After m_bTwainCancelSent");
  Debug("Calling Close");
  // The flag is set only when the port took the request, so after a failed send the next call
  // tries again, and after a successful one no second request goes out.
  if (fPort && fPort(tw::kPortCloseRequest)) m_bTwainCancelSent = true;
}

// Sends the ready notice at most once for an image: m_bXferReadySent blocks repeats until
// MSG_ENDXFER clears it for the next image. A failed send leaves the flag clear.
void TwainInterface::SendTwainAppMessage() {
  Debug("Entering Sending Twain Message");
  if (m_bTwainAddress && !m_bXferReadySent) {
    Debug("Sending Twain Message");
    if (fPort && fPort(tw::kPortTransferReady)) {
      m_bXferReadySent = true;
    } else {
      Debug("CFMessagePortSendRequest err");
    }
  }
  Debug("Exiting Sending Twain Message");
}

TW_UINT16 TwainInterface::DS_Control(Triplet& t) {
  TwainGlobals& g = Twain();
  switch (t.dat) {
    case DAT_CAPABILITY: {
      if (!t.hasData) return Fail(TWCC_BADVALUE);
      const TW_UINT16 result = DS_Control_Capability(t);
      // The handler runs even when the scanner is not OK, but its result is then replaced by a
      // failure.
      return m_bScannerOK ? result : TWRC_FAILURE;
    }
    case DAT_EVENT:
      return DS_Control_Event(t);
    case DAT_IDENTITY:
      return TWRC_SUCCESS;
    case DAT_PENDINGXFERS:
      return DS_Control_PendingXfers(t);
    case DAT_SETUPMEMXFER:
      if (t.msg != MSG_GET) return BadProtocol();
      if (!InStates(STATE_DSOPEN, STATE_XFERREADY)) return SeqError();
      // These sizes are advice to the application. A memory transfer also accepts a buffer below
      // the minimum, as long as it holds one full row.
      t.setupMem = {kMinBufSize, kMaxBufSize, kPreferredBufSize};
      return TWRC_SUCCESS;
    case DAT_SETUPFILEXFER:
      return DS_Control_SetupFileXfer(t);
    case DAT_SETUPFILEXFER2:
      return DS_Control_SetupFileXfer2(t);
    case DAT_STATUS:
      return DS_Control_Status(t);
    case DAT_USERINTERFACE:
      return DS_Control_UserInterface(t);
    case DAT_XFERGROUP:
      if (t.msg != MSG_GET) return BadProtocol();
      if (!InStates(STATE_DSOPEN, STATE_XFERREADY)) return SeqError();
      t.xferGroup = DG_IMAGE;
      return TWRC_SUCCESS;
    default:
      (void)g;
      return BadProtocol();
  }
}

// Hands the waiting message out once: it is cleared as it is read, so the next call answers
// TWRC_NOTDSEVENT unless a new one has been set. There is one slot and no queue.
TW_UINT16 TwainInterface::DS_Control_Event(Triplet& t) {
  if (t.msg != MSG_PROCESSEVENT) return BadProtocol();
  if (!InStates(STATE_DSENABLED, STATE_XFERREADY)) return SeqError();
  TwainGlobals& g = Twain();
  if (g.TWMessage == kNoTwainMessage) {
    t.event.TWMessage = MSG_NULL;
    return TWRC_NOTDSEVENT;
  }
  if (g.TWMessage == MSG_CLOSEDSREQ) Debug("MSG_CLOSEDSREQ");
  t.event.TWMessage = static_cast<TW_UINT16>(g.TWMessage);
  g.TWMessage = kNoTwainMessage;
  return TWRC_DSEVENT;
}

TW_UINT16 TwainInterface::DS_Control_PendingXfers(Triplet& t) {
  TwainGlobals& g = Twain();
  switch (t.msg) {
    case MSG_GET:
      if (g.CurrentState == STATE_DSLOADED) return SeqError();
      t.pending.Count = g.TransferReady == 1 ? 1 : 0;
      return TWRC_SUCCESS;
    case MSG_ENDXFER: {
      // From state 6 too: a transfer that failed leaves the image pending,
      // and ending it drops it as after a transfer.
      if (g.CurrentState != STATE_XFERREADY && g.CurrentState != STATE_XFER) return SeqError();
      Debug(">>>Pending Xfers 'MSG_ENDXFER'");
      m_bXferEnded = true;
      t.pending.Count = 0;
      // The feeder comes first: with the flatbed not in use and a sheet ready, the next image is
      // that sheet. Only otherwise are the remaining photos considered.
      bool next = !StateValues::Instance().GetFlatbedState() && m_pKivra.get_ADFReady();
      // m_nPhotoIndex is the photo to take next. With 3 photos and an index of 1, photo 1 is
      // selected and the index becomes 2, then photo 2 and the index 3; then 3 < 3 fails and the
      // session asks to close.
      if (!next && m_nPhotoIndex < m_pKivra.get_NumberOfPhotos()) {
        m_pKivra.put_CurrentPhoto(m_nPhotoIndex);
        GetCollabPixelType();
        next = true;
      }
      if (next) {
        m_nPhotoIndex += 1;
        t.pending.Count = 1;
        // This must be cleared before SendTwainAppMessage below, which would otherwise take the
        // notice as already sent and stay silent.
        m_bXferReadySent = false;
        m_XferCount = 1;
        g.TransferReady = 1;
        g.TWMessage = MSG_XFERREADY;
        g.CurrentState = STATE_XFERREADY;
        SendTwainAppMessage();
        return TWRC_SUCCESS;
      }
      // The application is notified only when it is the one client named here or when the index
      // has moved past 1. Otherwise only the state changes, and MSG_CLOSEDSREQ waits to be
      // fetched.
      TwainMessageClose(m_AppName == "PanoramaMaker" || m_nPhotoIndex > 1);
      return TWRC_SUCCESS;
    }
    case MSG_RESET:
      if (g.CurrentState != STATE_XFERREADY) return SeqError();
      // A pending image is dropped and the source goes back to enabled; with nothing pending the
      // state stays as it is.
      if (g.TransferReady == 1) {
        g.TransferReady = 0;
        g.CurrentState = STATE_DSENABLED;
      }
      t.pending.Count = 0;
      return TWRC_SUCCESS;
    default:
      return BadProtocol();
  }
}

// MSG_SET stores the name and also selects the transfer mechanism, which decides in DS_Image whose
// file name is used. DS_Control_SetupFileXfer2 does the same for its own structure, so of the two
// the one set last wins.
TW_UINT16 TwainInterface::DS_Control_SetupFileXfer(Triplet& t) {
  if (t.msg != MSG_GET && t.msg != MSG_GETDEFAULT && t.msg != MSG_SET && t.msg != MSG_RESET) {
    return BadProtocol();
  }
  if (!InStates(STATE_DSOPEN, STATE_XFERREADY)) return SeqError();
  TwainGlobals& g = Twain();
  TW_SETUPFILEXFER defaults{};
  PutPascal(defaults.FileName, kFileString);
  defaults.Format = TWFF_TIFF;
  defaults.VRefNum = 0;
  switch (t.msg) {
    case MSG_GET:
      t.setupFile = g.GlobalSetupFile;
      break;
    case MSG_GETDEFAULT:
      t.setupFile = defaults;
      break;
    case MSG_SET:
      g.GlobalSetupFile = t.setupFile;
      m_XferMech = TWSX_FILE;
      break;
    // Only MSG_RESET can arrive here, as other messages were refused on entry.
    default:
      g.GlobalSetupFile = defaults;
      t.setupFile = defaults;
      break;
  }
  return TWRC_SUCCESS;
}

TW_UINT16 TwainInterface::DS_Control_SetupFileXfer2(Triplet& t) {
  if (t.msg != MSG_GET && t.msg != MSG_GETDEFAULT && t.msg != MSG_SET && t.msg != MSG_RESET) {
    return BadProtocol();
  }
  if (!InStates(STATE_DSOPEN, STATE_XFERREADY)) return SeqError();
  TwainGlobals& g = Twain();
  switch (t.msg) {
    case MSG_GET:
      t.setupFile2 = g.GlobalSetupFile2;
      t.setupFile2Name = g.GlobalSetupFile2Name;
      break;
    case MSG_GETDEFAULT:
      // The name type stays as the application gave it.
      t.setupFile2Name = kFileString;
      t.setupFile2.Format = 0;
      t.setupFile2.VRefNum = 0;
      t.setupFile2.parID = 0;
      break;
    case MSG_SET:
      g.GlobalSetupFile2 = t.setupFile2;
      // The name itself is kept in GlobalSetupFile2Name, so the stored structure holds no pointer
      // that could outlive the triplet.
      g.GlobalSetupFile2.FileName = nullptr;
      g.GlobalSetupFile2Name = t.setupFile2Name;
      m_XferMech = TWSX_FILE2;
      break;
    default:
      g.GlobalSetupFile2 = TW_SETUPFILEXFER2{};
      g.GlobalSetupFile2.FileNameType = kResetFileNameType;
      g.GlobalSetupFile2Name = kFileString;
      t.setupFile2 = g.GlobalSetupFile2;
      t.setupFile2Name = g.GlobalSetupFile2Name;
      break;
  }
  return TWRC_SUCCESS;
}

// Reading the condition code clears it, so each code is reported once. When the scanner is not OK
// this is also where the session ends: the close is requested, m_bTransferComplete makes
// HandleEvent report the session as over, and the code is replaced by TWCC_OPERATIONERROR.
TW_UINT16 TwainInterface::DS_Control_Status(Triplet& t) {
  if (t.msg != MSG_GET) return BadProtocol();
  TwainGlobals& g = Twain();
  if (!m_bScannerOK) {
    Shutdown();
    m_bTransferComplete = true;
    Debug("TWAINT m_bTransferComplete = true");
    g.ConditionCode = TWCC_OPERATIONERROR;
  }
  t.status.ConditionCode = g.ConditionCode;
  t.status.Reserved = 0;
  g.ConditionCode = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 TwainInterface::DS_Control_UserInterface(Triplet& t) {
  TwainGlobals& g = Twain();
  switch (t.msg) {
    case MSG_ENABLEDS:
      if (g.CurrentState != STATE_DSOPEN) return SeqError();
      g.CurrentState = STATE_DSENABLED;
      t.ui.ModalUI = TWAIN_FALSE;
      // The state has already moved to enabled, so after this failure the application can still
      // send MSG_DISABLEDS.
      if (!m_bScannerOK) return Fail(TWCC_OPERATIONERROR);
      m_bShowUI = t.ui.ShowUI != 0;
      StateValues::Instance().PutTwainShowUI(m_bShowUI);
      return TWRC_SUCCESS;
    case MSG_DISABLEDS:
      // m_bXferEnded widens the test: once a transfer has been ended, or a native one has failed,
      // the source can be disabled from other states too.
      if (g.CurrentState != STATE_DSENABLED && !m_bXferEnded) return SeqError();
      g.CurrentState = STATE_DSOPEN;
      m_bShowUI = false;
      // The application is closing the source itself, so no close request is sent back to it.
      RequestClose(false);
      // HandleEvent returns this flag after the answer is built, and its owner then destroys the
      // session.
      m_bTransferComplete = true;
      Debug("TWAINT m_bTransferComplete = true");
      g.ConditionCode = TWCC_SUCCESS;
      return TWRC_SUCCESS;
    default:
      return BadProtocol();
  }
}

// The three transfer types set m_bFirstImageInfo before they run, so the next DAT_IMAGEINFO makes
// a new scan even when the transfer itself was refused.
TW_UINT16 TwainInterface::DS_Image(Triplet& t) {
  TwainGlobals& g = Twain();
  switch (t.dat) {
    case DAT_IMAGEINFO:
      return DS_Image_ImageInfo(t);
    case DAT_IMAGELAYOUT:
      return DS_Image_ImageLayout(t);
    case DAT_IMAGEMEMXFER:
      m_bFirstImageInfo = true;
      Debug("Transfer Method Memory");
      return DS_Image_MemXfer(t);
    case DAT_IMAGENATIVEXFER:
      m_bFirstImageInfo = true;
      Debug("Transfer Method Native");
      return DS_Image_NativeXfer(t);
    case DAT_IMAGEFILEXFER:
      m_bFirstImageInfo = true;
      Debug("Transfer Method ImageFile");
      if (m_XferMech == TWSX_FILE) {
        // The name is a Pascal string: the first byte is its length. The cast to unsigned matters
        // where char is signed, since a length of 200 would otherwise be read as -56 and turn into
        // a huge count.
        std::string name(g.GlobalSetupFile.FileName + 1,
                         static_cast<std::uint8_t>(g.GlobalSetupFile.FileName[0]));
        return DS_Image_FileXfer(t, name);
      }
      return DS_Image_FileXfer(t, g.GlobalSetupFile2Name);
    case DAT_PALETTE8:
      return DS_Image_Palette8(t);
    default:
      return BadProtocol();
  }
}

// No palette is ever filled in. The answer depends only on the message and the state and, for
// MSG_GET, on whether the scan has a map.
TW_UINT16 TwainInterface::DS_Image_Palette8(Triplet& t) {
  switch (t.msg) {
    case MSG_GET:
      if (InStates(STATE_DSOPEN, STATE_XFER) && m_pDestMap) {
        Twain().ConditionCode = TWCC_CAPUNSUPPORTED;
        return TWRC_DATANOTAVAILABLE;
      }
      return SeqError();
    case MSG_GETDEFAULT:
      return InStates(STATE_DSOPEN, STATE_XFERREADY) ? TWRC_SUCCESS : SeqError();
    case MSG_SET:
      return SeqError();
    case MSG_RESET:
      return Twain().CurrentState == STATE_DSOPEN ? TWRC_SUCCESS : SeqError();
    default:
      return BadProtocol();
  }
}

// The layout is kept in the process-wide state, so it outlasts the session. It can be read up to
// the ready state but changed only in STATE_DSOPEN, before the source is enabled.
TW_UINT16 TwainInterface::DS_Image_ImageLayout(Triplet& t) {
  TwainGlobals& g = Twain();
  TW_IMAGELAYOUT defaults{};
  // The second number is a fraction in 65536ths: 0x8000 is 32768 / 65536 = 0.5, so the right edge
  // is 8.5. With the bottom at 11 and left and top at 0, the default frame is 8.5 by 11.
  defaults.Frame.Right = {8, 0x8000};
  defaults.Frame.Bottom = {11, 0};
  switch (t.msg) {
    case MSG_GET:
      if (!InStates(STATE_DSOPEN, STATE_XFERREADY)) return SeqError();
      t.layout = g.ImageLayout;
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
      if (!InStates(STATE_DSOPEN, STATE_XFERREADY)) return SeqError();
      t.layout = defaults;
      return TWRC_SUCCESS;
    case MSG_SET:
      if (g.CurrentState != STATE_DSOPEN) return SeqError();
      g.ImageLayout = t.layout;
      return TWRC_SUCCESS;
    case MSG_RESET:
      if (g.CurrentState != STATE_DSOPEN) return SeqError();
      g.ImageLayout = defaults;
      t.layout = defaults;
      return TWRC_SUCCESS;
    default:
      return BadProtocol();
  }
}
