// Core Foundation subset: preferences.
//
// Each domain (application identifier, user, host) is one property-list
// file holding a dictionary:
//   current user   $XDG_CONFIG_HOME/<app>.plist   (default ~/.config)
//   any user       $ORV_ROOT/Library/Preferences/<app>.plist
//                  (ORV_ROOT: the environment variable, else the install
//                  root)
// When the environment variable ORV_PREFS_ROOT is set (tests), both move
// below it: the current user to $ORV_PREFS_ROOT/User/ and any user to
// $ORV_PREFS_ROOT/Library/Preferences/.  The host is accepted and ignored.
//
// kCFPreferencesCurrentApplication is the main bundle's identifier, or
// the executable's file name when the main bundle has none;
// kCFPreferencesAnyApplication is the domain ".GlobalPreferences".  An
// application id holding '/' names no domain (reads give null, sets do
// nothing).  A user name other than kCFPreferencesAnyUser means the current
// user.  A value that is not a property list (see CFPropertyList.h) is not
// stored; stored values are deep copies, so later changes to the caller's
// containers do not reach the preferences.
//
// CFPreferencesCopyAppValue looks in the current user's domain and then in
// any user's.  Domains are read on first use and kept in memory.  Every
// set writes its domain's file at once (XML form, replaced through a
// temporary file and rename, mode 0600 for the current user, 0644 for any
// user), creating the folders (0700 / 0755) as needed; a failed write
// keeps the value in memory, and CFPreferencesSynchronize reports it and
// tries again.  Synchronize also drops the memory copy, so the next read
// sees the file as it is now.  A file that cannot be parsed reads as an
// empty domain and is replaced by the next set.
//
// All functions may be called from any thread.
#pragma once

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBase.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const CFStringRef kCFPreferencesAnyApplication;
extern const CFStringRef kCFPreferencesCurrentApplication;
extern const CFStringRef kCFPreferencesAnyHost;
extern const CFStringRef kCFPreferencesCurrentHost;
extern const CFStringRef kCFPreferencesAnyUser;
extern const CFStringRef kCFPreferencesCurrentUser;

// Caller owns; null when absent.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef application_id);
// value null removes the key.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef application_id);
Boolean CFPreferencesAppSynchronize(CFStringRef application_id);
// A boolean, or a string "true"/"yes"/"false"/"no" (any case), or a
// number (non-zero is true).  *key_exists_and_has_valid_format (may be
// null) tells whether such a value was found.
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef application_id,
                                        Boolean* key_exists_and_has_valid_format);
// A number, or a string of an integer, converted to CFIndex.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef application_id,
                                        Boolean* key_exists_and_has_valid_format);

// One domain exactly (no fall-back to any user).
CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef application_id,
                                         CFStringRef user_name, CFStringRef host_name);
void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef application_id,
                           CFStringRef user_name, CFStringRef host_name);
// Sets every key of `keys_to_set` (string keys; values as for a single
// set) and then removes every key of `keys_to_remove` (either may be
// null), writing the domain's file once.
void CFPreferencesSetMultiple(CFDictionaryRef keys_to_set, CFArrayRef keys_to_remove,
                              CFStringRef application_id, CFStringRef user_name,
                              CFStringRef host_name);
Boolean CFPreferencesSynchronize(CFStringRef application_id, CFStringRef user_name,
                                 CFStringRef host_name);
// The keys of one domain, sorted; null when the domain is empty.
CFArrayRef CFPreferencesCopyKeyList(CFStringRef application_id, CFStringRef user_name,
                                    CFStringRef host_name);

#ifdef __cplusplus
}
#endif
