#pragma once
// Finding a connected scanner among the installed definitions and opening
// it through the maker's bundles (docs/scanner-driver-abi.md): the
// definitions as records (ScannerDef), the bus search through the
// scanner-access bundle (ScannerUtils), a driver bundle's table
// (TScanMacZorla), and the one device session of the process
// (ScannerAccess). Main thread only.

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "scanner/abi/ScanDevInfo.h"
#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/services/DeviceManager.h"

#include <cstdint>
#include <string>

// One scanner definition. Texts are ASCII, at most 31 characters.
struct PrefRec {
  std::uint16_t vendorID;
  std::uint16_t productID;
  std::uint16_t connectionType;  // 1 USB, 2 SCSI, 4 FireWire
  std::uint16_t frontPanelButtons;
  std::uint16_t deviceTasks;
  char modelNumber[32];
  char modelName[32];
  char zorlaDriver[32];
};

enum : std::uint16_t { kConnectionUSB = 1, kConnectionSCSI = 2, kConnectionFireWire = 4 };

class ScannerDef {
 public:
  // The searches' definitions, read on first use.
  static ScannerDef& Instance();
  // Definitions read now (a caller's own reading).
  ScannerDef() = default;
  virtual ~ScannerDef() = default;
  ScannerDef(const ScannerDef&) = delete;
  ScannerDef& operator=(const ScannerDef&) = delete;
  int GetScannerDefNum() const;
  bool GetScannerDef(int index, PrefRec* rec) const;
  bool GetScannerDefFromPID(std::uint16_t productID, PrefRec* rec) const;
  // Fills the fields whose keys the dictionary has; always true.
  static bool PrefRecForDict(CFDictionaryRef dict, PrefRec* rec);

 private:
  DeviceManager fDevices;
};

class ScannerUtils {
 public:
  // The product id of the connected device of the definition (of any
  // installed USB definition when its id is 0); 0 when none is.
  static std::uint16_t FindScannerOnBus(PrefRec* rec, bool* found);
  // The active scanner when connected, else the first connected scanner of
  // the definitions; its definition is left in *rec. 0 when none is. The
  // scanner-access bundle is loaded once for the whole search.
  static std::uint16_t FindFirstScannerOnBus(
      PrefRec* rec, bool* found, const ScannerDef& definitions = ScannerDef::Instance());
};

class TScanMacZorla {
 public:
  TScanMacZorla();
  ~TScanMacZorla();
  TScanMacZorla(const TScanMacZorla&) = delete;
  TScanMacZorla& operator=(const TScanMacZorla&) = delete;

  // Loads the driver bundle `name` (1 to 31 characters of letters, digits,
  // space, '.', '_', '-'; not "." or "..") and fills the table; the
  // bundle loaded before is let go first.
  bool InitZorla(std::uint16_t productID, const char* name);
  bool GetInterfaces(OrvInterfaceTable* table) const;
  void CloseZorlaConnection();
  // Whether a driver name may name a bundle.
  static bool IsValidDriverName(const char* name);

 private:
  orv::cf::CFHolder<CFBundleRef> fBundle;
  OpenMacZorlaProc fOpen = nullptr;
  CloseMacZorlaProc fClose = nullptr;
  OrvInterfaceTable fTable;
};

// The process has one device session: its driver table, session id and
// device record are shared by every ScannerAccess object that holds it. The
// first object opens it; an object initialized for the same product while
// the session is held joins it; the table goes (and the record is cleared)
// when its last holder closes, so no holder's interface pointers outlive
// the bundle behind them.
class ScannerAccess {
 public:
  // Clears this object's product id and flags; clears the shared device
  // record when no object holds the session, so that its first Initialize
  // opens the session afresh.
  ScannerAccess();
  ~ScannerAccess();
  ScannerAccess(const ScannerAccess&) = delete;
  ScannerAccess& operator=(const ScannerAccess&) = delete;

  // Opens and locks the session of the device whose product id is in the
  // identifier's first word, or joins it when other objects hold it for
  // that device: 0, or -1 (also while other objects hold the session of
  // another device).
  std::int32_t Initialize(const std::uint8_t identifier[16], const wchar_t* deviceName);
  // Unlocks and closes the session when this object opened it and lets this
  // object's hold go; the last holder lets the table go. 0, or -1 (the hold
  // and the table kept) when the device refuses. An object that holds
  // nothing changes nothing.
  std::int32_t Close();
  // Null when this object holds no session.
  const OrvInterfaceTable* GetTheTable() const { return fHolds ? m_pTable : nullptr; }
  static std::uint32_t SessionId() { return m_dwSessionId; }
  static std::uint32_t ErrorCode() { return m_dwErrorCode; }
  static const Zorla::_SCAN_DEV_INFO& DeviceRecord() { return m_ScanDevInfo; }
  // Whether the id is one of the all-in-one devices.
  static bool IsAllInOne(std::uint16_t productID);

 private:
  // Opens and locks the session through the table; fails with the table
  // and this object's hold left as they are.
  std::int32_t OpenSession(const wchar_t* deviceName);
  // Lets this object's hold go without asking the device; the last holder
  // lets the table go.
  void Drop();

  // The members the design names keep their names (m_pTable, m_dwSessionId,
  // m_dwErrorCode, m_ScanDevInfo, m_MacZorla); those of our own carry f.
  std::uint16_t fProductID = 0;
  bool fHolds = false;
  bool fOpened = false;
  bool fLocked = false;
  static OrvInterfaceTable* m_pTable;
  static std::uint32_t m_dwSessionId;
  static std::uint32_t m_dwErrorCode;
  static Zorla::_SCAN_DEV_INFO m_ScanDevInfo;
  // The objects that hold the session, and whether one of them has it open.
  static int fHolders;
  static bool fSessionOpen;
  // The driver bundle's loader, closed when the program ends (before the
  // bundle's own objects go).
  static TScanMacZorla& m_MacZorla();
};
