/*
 * Builds two packets from a job configuration, the slider values and the colour resources, and
 * hands out copies of them through a C interface. Configure does the work: it resets the handle,
 * serialises the settings, searches the main bundle for the product's property list and stores the
 * finished packets. The availability, size and fill calls only read that stored state, so they
 * have to follow Configure, and a second Configure replaces what the first left. Callers ask for
 * the size first, because a fill accepts no other size.
 */
#include "platform/provisor/Provisor.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CoreFoundation.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
// High half first: 987654 is 0x000F1206, so it goes out as 00 0F 12 06.
void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, v >> 16);
  PutU16(b, v & 0xFFFF);
}

// A value out of range is replaced by 0, not clamped: 50 stays 50, but 51 gives 0.
int8_t Level(int8_t v) { return v >= -50 && v <= 50 ? v : 0; }
int8_t Density(uint32_t v) {
  // The range test needs the signed reading: 0xFFFFFFFE becomes -2 and is kept, where an unsigned
  // comparison would reject it.
  int32_t s = int32_t(v);
  return s >= -2 && s <= 2 ? int8_t(s) : 0;
}

// A packet: four-letter tag, version 1 (u16), reserved (u16), body length
// (u32), body; all big-endian.
Bytes Packet(const char tag[4], const Bytes& body) {
  Bytes b(tag, tag + 4);
  PutU16(b, 1);
  PutU16(b, 0);
  // The length leaves out the 12 header bytes, so a 16-byte body makes a 28-byte packet.
  PutU32(b, uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::string PathOfURL(CFURLRef url) {
  char path[4096];
  // An empty string means failure, which includes a path too long for the buffer.
  if (url == nullptr ||
      !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
    return std::string();
  return path;
}

// The "Resources" data of the first Halftoning/<folder>/Provisor-<product>.plist
// of the main bundle (folders in name order); empty when there is none.
bool ReadProductResources(int32_t product, Bytes* out) {
  CFBundleRef main = CFBundleGetMainBundle();
  if (main == nullptr) return false;
  const orv::cf::CFHolder<CFURLRef> res(CFBundleCopyResourcesDirectoryURL(main));
  std::string base = PathOfURL(res.get());
  if (base.empty()) return false;
  base += "/Halftoning";
  std::vector<std::string> folders;
  if (DIR* dir = opendir(base.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') folders.push_back(e->d_name);
    closedir(dir);
  }
  // readdir promises no order; sorting makes the choice repeatable when several folders hold a
  // file for the product.
  std::sort(folders.begin(), folders.end());
  const std::string name = "/Provisor-" + std::to_string(product) + ".plist";
  for (const std::string& f : folders) {
    std::string path = base + "/" + f + name;
    const orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false));
    if (!url) continue;
    CFDataRef read = nullptr;
    const Boolean ok = CFURLCreateDataAndPropertiesFromResource(nullptr, url.get(), &read, nullptr,
                                                                nullptr, nullptr);
    const orv::cf::CFHolder<CFDataRef> data(read);
    // A file that cannot be read or has the wrong shape does not end the search; the next folder
    // is tried.
    if (!ok || !data) continue;
    const orv::cf::CFHolder<CFPropertyListRef> plist(CFPropertyListCreateWithData(
        nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) continue;
    CFTypeRef v =
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), CFSTR("Resources"));
    if (v != nullptr && CFGetTypeID(v) == CFDataGetTypeID()) {
      auto d = static_cast<CFDataRef>(v);
      // The dictionary still owns the value, so its bytes are copied out while `plist` is alive.
      // Empty data also counts as found.
      out->assign(CFDataGetBytePtr(d), CFDataGetBytePtr(d) + CFDataGetLength(d));
      return true;
    }
  }
  return false;
}

}  // namespace

struct __OrvResourceMgr {
  bool configured = false;
  Bytes resources, sliders;
  bool hasResources = false;
};

extern "C" {

OrvResourceMgrRef OrvResourceMgrCreate(int32_t* status) {
  auto* mgr = new (std::nothrow) __OrvResourceMgr();
  if (status != nullptr) *status = mgr != nullptr ? 0 : -1;
  return mgr;
}

void OrvResourceMgrConfigure(OrvResourceMgrRef mgr, const TPVConfiguration* c) {
  if (mgr == nullptr) return;
  // Resetting before the checks means a rejected record also withdraws the packets of an earlier
  // call.
  mgr->configured = false;
  mgr->hasResources = false;
  mgr->resources.clear();
  mgr->sliders.clear();
  if (c == nullptr || c->structureSize != sizeof(TPVConfiguration)) return;
  try {
    Bytes body;
    PutU32(body, uint32_t(c->product));
    PutU32(body, uint32_t(c->inkSet));
    for (int8_t v : {c->colorTone, c->brightness, c->saturation, c->blackAdjustment,
                     c->cyanAdjustment, c->magentaAdjustment, c->yellowAdjustment})
      body.push_back(uint8_t(Level(v)));
    body.push_back(uint8_t(Density(c->inkDensity)));
    mgr->sliders = Packet("PVSL", body);
    Bytes file;
    if (ReadProductResources(c->product, &file)) {
      Bytes res;
      // These five values take 20 bytes ahead of the file's data, so 4 data bytes give a body of
      // 24.
      for (int32_t v : {c->product, c->inkSet, c->media, c->quality, c->colorSpace})
        PutU32(res, uint32_t(v));
      res.insert(res.end(), file.begin(), file.end());
      mgr->resources = Packet("PVRS", res);
      mgr->hasResources = true;
    }
    // Set last, so that running out of memory on the way leaves the handle offering nothing.
    mgr->configured = true;
  } catch (const std::bad_alloc&) {
    mgr->resources.clear();
    mgr->sliders.clear();
    mgr->hasResources = false;
  }
}

static int32_t Fill(const Bytes& packet, void* buffer, uint32_t size) {
  // The size must match exactly; on a mismatch the buffer is left untouched.
  if (size != packet.size() || (size != 0 && buffer == nullptr)) return -1;
  if (size != 0) std::memcpy(buffer, packet.data(), size);
  return 0;
}

int32_t OrvResourceMgrDownloadResources(OrvResourceMgrRef mgr) {
  return mgr != nullptr && mgr->configured && mgr->hasResources ? 1 : 0;
}
uint32_t OrvResourceMgrGetResourcePacketSize(OrvResourceMgrRef mgr) {
  // Going through the availability check also covers a null handle, which reports size 0.
  return OrvResourceMgrDownloadResources(mgr) ? uint32_t(mgr->resources.size()) : 0;
}
int32_t OrvResourceMgrGetResourcePacket(OrvResourceMgrRef mgr, void* buffer, uint32_t size) {
  return OrvResourceMgrDownloadResources(mgr) ? Fill(mgr->resources, buffer, size) : -1;
}

int32_t OrvResourceMgrDownloadSliders(OrvResourceMgrRef mgr) {
  return mgr != nullptr && mgr->configured ? 1 : 0;
}
uint32_t OrvResourceMgrGetSliderPacketSize(OrvResourceMgrRef mgr) {
  return OrvResourceMgrDownloadSliders(mgr) ? uint32_t(mgr->sliders.size()) : 0;
}
int32_t OrvResourceMgrGetSliderPacket(OrvResourceMgrRef mgr, void* buffer, uint32_t size) {
  return OrvResourceMgrDownloadSliders(mgr) ? Fill(mgr->sliders, buffer, size) : -1;
}

// This Provisor makes no media-signature packets.
int32_t OrvResourceMgrDownloadMediaSignatures(OrvResourceMgrRef) { return 0; }
uint32_t OrvResourceMgrGetMediaSignaturesPacketSize(OrvResourceMgrRef) { return 0; }
int32_t OrvResourceMgrGetMediaSignaturesPacket(OrvResourceMgrRef, void*, uint32_t) { return -1; }

void OrvResourceMgrDelete(OrvResourceMgrRef mgr) { delete mgr; }

}  // extern "C"
