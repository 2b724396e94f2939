/*
 * Keeps the table of resource manager calls in use behind one shared pointer, which starts at the
 * framework's own functions and can be swapped for the life of a Scope.
 */
#include "driver/pdl/PDLServer/AProvisorCalls.h"

namespace {

const AProvisorCalls kFramework{
    OrvResourceMgrCreate,
    OrvResourceMgrConfigure,
    {{OrvResourceMgrDownloadResources, OrvResourceMgrGetResourcePacketSize,
      OrvResourceMgrGetResourcePacket},
     {OrvResourceMgrDownloadSliders, OrvResourceMgrGetSliderPacketSize,
      OrvResourceMgrGetSliderPacket},
     {OrvResourceMgrDownloadMediaSignatures, OrvResourceMgrGetMediaSignaturesPacketSize,
      OrvResourceMgrGetMediaSignaturesPacket}},
    OrvResourceMgrDelete};

const AProvisorCalls* sCurrent = &kFramework;

}  // namespace

const AProvisorCalls& AProvisorCalls::Framework() { return kFramework; }

const AProvisorCalls& AProvisorCalls::Current() { return *sCurrent; }

// Only the address is kept, so `calls` must outlive the scope. Nested scopes must end in reverse
// order, as each restores the table it found.
AProvisorCalls::Scope::Scope(const AProvisorCalls& calls) : fPrevious(sCurrent) {
  sCurrent = &calls;
}

AProvisorCalls::Scope::~Scope() { sCurrent = fPrevious; }
