#pragma once
// The utility library, all of it (namespace com_orv_cups_tessel1_util_1_0).

#include "platform/orvutils/OrvCore.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/refcounted_array.h"
#include "platform/orvutils/array_auto_ptr.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AThread.h"
