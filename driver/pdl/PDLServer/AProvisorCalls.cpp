#include "driver/pdl/PDLServer/AProvisorCalls.h"

namespace {

AProvisorCalls const kFramework{
    OrvResourceMgrCreate,
    OrvResourceMgrConfigure,
    {{OrvResourceMgrDownloadResources, OrvResourceMgrGetResourcePacketSize,
      OrvResourceMgrGetResourcePacket},
     {OrvResourceMgrDownloadSliders, OrvResourceMgrGetSliderPacketSize,
      OrvResourceMgrGetSliderPacket},
     {OrvResourceMgrDownloadMediaSignatures, OrvResourceMgrGetMediaSignaturesPacketSize,
      OrvResourceMgrGetMediaSignaturesPacket}},
    OrvResourceMgrDelete};

AProvisorCalls const* sCurrent = &kFramework;

}  // namespace

AProvisorCalls const& AProvisorCalls::Framework() { return kFramework; }

AProvisorCalls const& AProvisorCalls::Current() { return *sCurrent; }

AProvisorCalls::Scope::Scope(AProvisorCalls const& calls) : fPrevious(sCurrent) {
  sCurrent = &calls;
}

AProvisorCalls::Scope::~Scope() { sCurrent = fPrevious; }
