/*
 * Builds pixel maps and colour tables in cleared handles, so unset fields are zero and unset
 * colours black. Each pixel map owns a table, and the two are released together.
 */
#include "platform/carbon/QuickDraw.h"

#include <atomic>
#include <cstring>

namespace {

// Seeds below this are QuickDraw's own; renewed seeds start above them.
std::atomic<SInt32> gSeed{1024};

// The block always has room for 256 entries; the count only sets ctSize and the numbered values.
// Zero entries give a ctSize of -1.
CTabHandle NewColorTable(int entries) {
  auto table = reinterpret_cast<CTabHandle>(NewHandleClear(sizeof(ColorTable)));
  if (table == nullptr) return nullptr;
  (*table)->ctSeed = GetCTSeed();
  (*table)->ctSize = static_cast<SInt16>(entries - 1);
  for (int i = 0; i < entries; ++i) (*table)->ctTable[i].value = static_cast<SInt16>(i);
  return table;
}

}  // namespace

PixMapHandle NewPixMap() {
  auto pm = reinterpret_cast<PixMapHandle>(NewHandleClear(sizeof(PixMap)));
  if (pm == nullptr) return nullptr;
  (*pm)->pmTable = NewColorTable(0);
  if ((*pm)->pmTable == nullptr) {
    DisposeHandle(reinterpret_cast<Handle>(pm));
    return nullptr;
  }
  return pm;
}

void DisposePixMap(PixMapHandle pm) {
  if (pm == nullptr) return;
  // The table goes first, as it is reached through the pixel map's block.
  DisposeCTable((*pm)->pmTable);
  DisposeHandle(reinterpret_cast<Handle>(pm));
}

CTabHandle GetCTable(SInt16 id) {
  int entries = 0;
  switch (id) {
    case 33:
      entries = 2;
      break;
    case 36:
      entries = 16;
      break;
    case 40:
      entries = 256;
      break;
    default:
      return nullptr;
  }
  CTabHandle table = NewColorTable(entries);
  if (table != nullptr && id == 33) {
    (*table)->ctTable[0].rgb = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  }
  return table;
}

void DisposeCTable(CTabHandle table) { DisposeHandle(reinterpret_cast<Handle>(table)); }

// The atomic increment gives concurrent callers different seeds; the first one is 1025.
SInt32 GetCTSeed() { return ++gSeed; }
