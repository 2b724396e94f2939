#pragma once
// The data source's process-wide state and its port's callback, for the
// entry and its tests.

#include "platform/cf/CFMessagePort.h"
#include "platform/twain/Twain.h"

namespace orv::twainsource {

// The callback of the port "orvswds": id 5 posts MSG_XFERREADY to the
// source manager, any other id MSG_CLOSEDSREQ. Returns no reply.
CFDataRef MyCFCallBack(CFMessagePortRef port, SInt32 msgid, CFDataRef data, void* info);

// The source's identity as DS_Entry answers it.
const TW_IDENTITY& SourceIdentity();

}  // namespace orv::twainsource
