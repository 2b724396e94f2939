// The scanning application's end of the TWAIN bridge: one TwainInterface a
// session takes each triplet the data source forwards (docs/twain-bridge.md),
// keeps the TWAIN state and condition code (TwainGlobals.h), maps the
// capabilities to the engine's properties, scans, and hands the images back
// by memory, native and file transfer. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cf/CFURL.h"
#include "platform/twain/Twain.h"
#include "platform/twain/TwainWire.h"
#include "scanner/engine/twain/TwainEngine.h"
#include "scanner/pipeline/TransformMap.h"
#include "scanner/services/ITwainTransferRequest.h"

// The answer of one triplet: the reply's data item and the count of its
// bytes waiting in ".TwainImage" (0: none).
struct TwainAnswer {
  orv::twain::Bytes data;
  std::uint32_t imageBytes = 0;
};

// Where a session's files are, in the private per-user folder: the image
// file and the raw scan file the engine's final save leaves. Relative
// transfer names are in the process state's scan folder. The handler names
// the application's own; the tests give theirs.
struct TwainFolders {
  std::string imageFile;  // ".TwainImage"
  std::string rawFile;
};

class TwainInterface : public ITwainTransferRequest {
 public:
  // Sends a message id to the data source's port "orvswds"; true when it
  // went.
  using PortSender = std::function<bool(std::int32_t id)>;

  // The engine must outlive the session. Registers itself with the
  // process state (PutTwainInterface) and opens the session there.
  TwainInterface(TwainEngine& engine, TwainFolders folders, PortSender port);
  virtual ~TwainInterface();
  TwainInterface(const TwainInterface&) = delete;
  TwainInterface& operator=(const TwainInterface&) = delete;

  // Runs one triplet: `record` as decoded, `data` the data item's bytes.
  // Updates the record's return code and data size and fills the answer;
  // true when the session is over.
  bool HandleEvent(orv::twain::TwainEventRec& record, const std::uint8_t* data, std::size_t size,
                   TwainAnswer* answer);

  // The user accepted the scan: `count` images are to go.
  void PutRequestTransfer(std::int32_t count) override;
  // The application wants to quit: false (and the session closes) the
  // first time, true once the session is closed; false while saving.
  bool Shutdown();
  void RequestClose(bool send);
  void TwainMessageClose(bool send);
  void SendTwainAppMessage();

  // Between triplets, while the data source takes the last strip of a
  // memory transfer under way: reads the next strip's rows for a buffer as
  // long as the last one. The next DAT_IMAGEMEMXFER takes them when it asks
  // for the same length; any other request drops them.
  void ReadAhead();

  // The triplets by data group; the TWRC.
  struct Triplet;
  TW_UINT16 DS_Control(Triplet& t);
  TW_UINT16 DS_Image(Triplet& t);

 private:
  TW_UINT16 Fail(TW_UINT16 condition);
  TW_UINT16 SeqError() { return Fail(TWCC_SEQERROR); }
  TW_UINT16 BadProtocol() { return Fail(TWCC_BADPROTOCOL); }
  void StartSession();

  TW_UINT16 DS_Control_Capability(Triplet& t);
  TW_UINT16 DS_Control_Event(Triplet& t);
  TW_UINT16 DS_Control_PendingXfers(Triplet& t);
  TW_UINT16 DS_Control_SetupFileXfer(Triplet& t);
  TW_UINT16 DS_Control_SetupFileXfer2(Triplet& t);
  TW_UINT16 DS_Control_Status(Triplet& t);
  TW_UINT16 DS_Control_UserInterface(Triplet& t);
  TW_UINT16 DS_Image_ImageInfo(Triplet& t);
  TW_UINT16 DS_Image_ImageLayout(Triplet& t);
  TW_UINT16 DS_Image_MemXfer(Triplet& t);
  TW_UINT16 DS_Image_NativeXfer(Triplet& t);
  // `name` and the triplet's DAT name the file transfer's destination.
  TW_UINT16 DS_Image_FileXfer(Triplet& t, const std::string& name);
  TW_UINT16 DS_Image_Palette8(Triplet& t);

  // Capabilities, one member each, taking the message and the capability.
  TW_UINT16 XferCount(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 Compression(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 TPixelType(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 Units(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 XferMech(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 FeederEnabled(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 FeederLoaded(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 SupportedCaps(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 AutoBright(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 Brightness(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 ImageFileFormat(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 PhysicalWidth(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 PhysicalHeight(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 Resolution(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 Scaling(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 BitDepth(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 Fixed(TW_UINT16 msg, TW_CAPABILITY& cap);
  TW_UINT16 SetPixelType(TW_CAPABILITY& cap);
  TW_UINT16 SetCollabPixelType();
  TW_UINT16 GetCollabPixelType();
  TW_UINT16 SetCollabUnits();
  // m_Units from the engine's output units; false for a value it lacks.
  bool UnitsFromEngine();
  // A built container, or TWCC_LOWMEMORY when none could be had.
  TW_UINT16 Built(int result);

  // Writes `count` bytes to ".TwainImage" from offset 0; false when it
  // cannot.
  bool WriteImageFile(const std::uint8_t* bytes, std::size_t count);
  // Opens the raw scan file into m_ForkRef and reads its header (rows,
  // bytes per row, samples, bits); false, and nothing open, when it cannot
  // be opened or its header does not agree with its size and the map.
  bool OpenRawFile();
  void CloseRawFile();

  // The members the design names keep their names (the m_ ones); those of
  // our own, from fFolders on, carry f.
  // Session flags.
  bool m_bSessionStarted = false;
  bool m_bShowUI = false;
  bool m_bTransferComplete = false;
  bool m_bSessionClosed = false;
  bool m_bXferEnded = false;
  bool m_bSaving = false;
  bool m_bXferReadySent = false;
  bool m_bTwainCancelSent = false;
  bool m_bFirstImageInfo = true;
  bool m_bScannerOK = true;
  std::int32_t m_ImageWidth = 0;
  std::int32_t m_ImageRows = 0;
  std::int32_t m_BitsPerPixel = 0;
  std::int32_t m_bytesPerLine = 0;
  std::int32_t m_nPhotoIndex = 1;
  // Capability state.
  TW_UINT16 m_XferMech = TWSX_NATIVE;
  TW_UINT16 m_FileFormat = TWFF_TIFF;
  TW_INT16 m_XferCount = 1;
  TW_UINT16 m_Units = TWUN_INCHES;
  TW_UINT16 m_PixelType = TWPT_RGB;
  TW_UINT16 m_BitDepth = 8;
  std::int32_t m_Resolution = 200;
  double m_Scale = 100;
  std::string m_AppName;
  // The raw scan file open during a memory transfer (-1: none).
  int m_ForkRef = -1;
  bool m_bTwainAddress = false;
  std::optional<TransformMap> m_pDestMap;
  TwainEngine& m_pKivra;
  TwainFolders fFolders;
  PortSender fPort;
  // The memory transfer's buffer, kept for the next strip.
  std::vector<std::uint8_t> fMemBuffer;
  // The next strip read ahead, in a buffer of the last strip's length: its
  // first row and its count of rows (0: none read).
  std::vector<std::uint8_t> fAhead;
  std::uint32_t fAheadRow = 0;
  std::uint32_t fAheadRows = 0;
  // The raw file's header fields as read.
  std::int32_t fRawSamples = 0;
  std::int32_t fRawBits = 0;
};

// One triplet as HandleEvent read it: the identity, DG, DAT and MSG, and
// the structure its data item decoded into (the one its DAT carries).
struct TwainInterface::Triplet {
  Triplet() = default;
  Triplet(const Triplet&) = delete;
  Triplet& operator=(const Triplet&) = delete;
  // Disposes of the received container and of the answer's.
  ~Triplet();

  TW_IDENTITY identity{};
  TW_IDENTITY identityData{};  // DAT_IDENTITY's own structure
  TW_UINT32 dg = 0;
  TW_UINT16 dat = 0;
  TW_UINT16 msg = 0;
  bool hasData = false;
  TW_CAPABILITY cap{};
  TW_HANDLE received = nullptr;  // the container the data source sent
  TW_EVENT event{};
  TW_PENDINGXFERS pending{};
  TW_SETUPMEMXFER setupMem{};
  TW_SETUPFILEXFER setupFile{};
  TW_SETUPFILEXFER2 setupFile2{};
  std::string setupFile2Name;
  TW_STATUS status{};
  TW_USERINTERFACE ui{};
  TW_UINT32 xferGroup = 0;
  TW_IMAGEINFO imageInfo{};
  TW_IMAGELAYOUT layout{};
  TW_IMAGEMEMXFER memXfer{};
  std::vector<std::uint8_t> memBuffer;  // Memory.Length bytes, of earlier strips
  // A strip or the picture was made for the answer.
  bool transferred = false;
  TW_PALETTE8 palette{};
};
