// Core Foundation subset: the distributed notification center, delivered
// within this process only.
//
// CFNotificationCenterGetDistributedCenter is one center of the process
// (not a counted object: never retained or released). A post calls, on the
// posting thread and before it returns, every observer whose name and
// object match (a null name or object matches any), in the order they were
// added; no lock is held during the callouts, which may add and remove
// observers (those removed before their turn are not called). Nothing
// leaves the process, and the suspension behaviour and
// `deliver_immediately` change nothing: delivery is always at once.
#pragma once

#include "platform/cf/CFBase.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFString.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFNotificationCenter* CFNotificationCenterRef;
typedef CFStringRef CFNotificationName;

typedef enum {
  CFNotificationSuspensionBehaviorDrop = 1,
  CFNotificationSuspensionBehaviorCoalesce = 2,
  CFNotificationSuspensionBehaviorHold = 3,
  CFNotificationSuspensionBehaviorDeliverImmediately = 4
} CFNotificationSuspensionBehavior;

typedef void (*CFNotificationCallback)(CFNotificationCenterRef center, void* observer,
                                       CFNotificationName name, const void* object,
                                       CFDictionaryRef user_info);

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter(void);
// The name and object are retained while the observer is there (the object
// only when it is a Core Foundation object: distributed objects are
// strings).
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspension_behavior);
// Removes the observer's entries of that name and object (null: any).
void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        CFNotificationName name, const void* object);
void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer);
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFNotificationName name,
                                          const void* object, CFDictionaryRef user_info,
                                          Boolean deliver_immediately);

#ifdef __cplusplus
}
#endif
