#pragma once
// Internet Config: the helper programs of URL schemes, from xdg-mime's
// default handler mapped back through the launch table (docs/launching.md).
// The only keys are "Helper\xA5<scheme>" (Mac Roman bullet); every other key
// answers icPrefNotFoundErr. Any thread.

#include "platform/launch/LaunchTypes.h"

typedef struct OpaqueICInstance* ICInstance;
typedef UInt32 ICAttr;

// A helper: the creator and Pascal name of its program.
struct ICAppSpec {
  OSType fCreator;
  Str63 name;
};

// An instance for the program of `signature` (kept, not used).
OSStatus ICStart(ICInstance* instance, OSType signature);
OSStatus ICStop(ICInstance instance);
// For "Helper\xA5<scheme>": the ICAppSpec of the table row whose desktop
// entry is `xdg-mime query default x-scheme-handler/<scheme>`, copied into
// `buffer` when *size allows (else paramErr); *size becomes its size and
// *attr (may be null) 0. icPrefNotFoundErr when there is none.
OSStatus ICGetPref(ICInstance instance, ConstStr255Param key, ICAttr* attr, void* buffer,
                   long* size);
