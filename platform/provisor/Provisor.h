#pragma once
// Provisor: the resource-download framework.  From a job's configuration it
// makes the packets a TVX printer accepts ahead of the pages: the slider
// values always, the colour resources when the driver bundle ships the
// product's file, no media signatures.  Packet layouts: docs/halftoning.md.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TPVConfiguration {
  uint32_t structureSize;  // 36
  int32_t product;
  int32_t inkSet;
  int32_t media;
  int32_t quality;
  int32_t colorSpace;
  int8_t colorTone;  // levels -50..50; any other value counts as 0
  int8_t brightness;
  int8_t saturation;
  int8_t blackAdjustment;
  int8_t cyanAdjustment;
  int8_t magentaAdjustment;
  int8_t yellowAdjustment;
  uint8_t padding;
  uint32_t inkDensity;  // -2..2 as a signed value; any other counts as 0
} TPVConfiguration;

typedef struct __OrvResourceMgr* OrvResourceMgrRef;

// *status (may be null) receives 0, or -1 when no handle could be made.
OrvResourceMgrRef OrvResourceMgrCreate(int32_t* status);
// A record of another size is ignored: the handle then offers nothing.
void OrvResourceMgrConfigure(OrvResourceMgrRef mgr, const TPVConfiguration* config);
// Each kind: Download (non-zero when a packet is available), its size, and
// the fill (0 when `size` is the packet's size and the buffer was filled).
// A null handle offers nothing and fills nothing.
int32_t OrvResourceMgrDownloadResources(OrvResourceMgrRef mgr);
uint32_t OrvResourceMgrGetResourcePacketSize(OrvResourceMgrRef mgr);
int32_t OrvResourceMgrGetResourcePacket(OrvResourceMgrRef mgr, void* buffer, uint32_t size);
int32_t OrvResourceMgrDownloadSliders(OrvResourceMgrRef mgr);
uint32_t OrvResourceMgrGetSliderPacketSize(OrvResourceMgrRef mgr);
int32_t OrvResourceMgrGetSliderPacket(OrvResourceMgrRef mgr, void* buffer, uint32_t size);
int32_t OrvResourceMgrDownloadMediaSignatures(OrvResourceMgrRef mgr);
uint32_t OrvResourceMgrGetMediaSignaturesPacketSize(OrvResourceMgrRef mgr);
int32_t OrvResourceMgrGetMediaSignaturesPacket(OrvResourceMgrRef mgr, void* buffer, uint32_t size);
void OrvResourceMgrDelete(OrvResourceMgrRef mgr);

#ifdef __cplusplus
}
#endif
