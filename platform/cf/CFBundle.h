// Core Foundation subset: bundles in the Mac layout on disk.
//
//   X.bundle/Contents/Info.plist
//   X.bundle/Contents/MacOS/<CFBundleExecutable>
//   X.bundle/Contents/Resources/[<lang>.lproj/]<name>.<type>
//   X.bundle/Contents/PlugIns/
// A folder without "Contents" is a flat bundle: Info.plist, the executable
// and the resources sit in the folder itself.
//
// Localisations: the languages looked up, in order, are those of the
// "AppleLanguages" preference (CFPreferences, current application), then
// the language of LC_ALL, LC_MESSAGES, LANG (the first set, "ll_CC.enc"
// giving "ll_CC" then "ll"), then the development region, then "en" and
// "English".  A language matches "<lang>.lproj" by the name given or its
// English name ("fr" and "French", "en" and "English", "de" and "German",
// "ja" and "Japanese", "it" and "Italian", "es" and "Spanish", "nl" and
// "Dutch").  Resources outside any .lproj come before none of them but are
// found when no localised one exists.
//
// The main bundle comes from the executable's path (/proc/self/exe, links
// resolved): ".../X/Contents/MacOS/<exe>" gives the bundle X; any other
// executable gives a flat bundle of the executable's folder.
//
// Bundles are not cached: each CFBundleCreate reads the Info.plist anew;
// CFBundleGetMainBundle returns the same object for the life of the
// process.  Bundle objects are immutable after creation.
#pragma once

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBase.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFBundle* CFBundleRef;

extern const CFStringRef kCFBundleInfoDictionaryVersionKey;
extern const CFStringRef kCFBundleExecutableKey;
extern const CFStringRef kCFBundleIdentifierKey;
extern const CFStringRef kCFBundleVersionKey;
extern const CFStringRef kCFBundleDevelopmentRegionKey;
extern const CFStringRef kCFBundleNameKey;
extern const CFStringRef kCFBundleLocalizationsKey;

CFTypeID CFBundleGetTypeID(void);
// Not owned.  Null when the executable's folder cannot be found.
CFBundleRef CFBundleGetMainBundle(void);
// Null when bundle_url is not an existing folder.  A missing or unreadable
// Info.plist gives an empty information dictionary.
CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundle_url);

// Not owned; null when absent.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Never null (possibly empty).  Not owned.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle);
// "CFBundleVersion" in the form "major[.minor[.bug]][stage n]" (stage
// d, a, b or fc, fc counting as b) packed as major (BCD, 2 digits) << 24 | minor (BCD, 1
// digit) << 20 | bug (BCD, 1 digit) << 16 | stage << 8 | n, stages d 0x20,
// a 0x40, b 0x60, release 0x80; 0 when the key is absent or the text does
// not have that form (e.g. a major above 99 or a minor above 9).  "1.2.3"
// gives 0x01238000.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);

// Caller owns the results.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
// Null when the executable file does not exist.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
// resource_type may be null (name holds any extension) or start with '.'.
// sub_dir_name (may be null) is a folder below Resources (and below each
// .lproj).  Null when not found, and when the name or sub_dir_name has a
// ".." component (nothing outside Resources is found).
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resource_name,
                                 CFStringRef resource_type, CFStringRef sub_dir_name);
// The resource in one localisation only (the name of its .lproj folder
// without the extension).
CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resource_name,
                                                CFStringRef resource_type, CFStringRef sub_dir_name,
                                                CFStringRef localization_name);
// Every resource with the extension (null: every file) in the folder, from
// the best localisation holding one and the unlocalised folder, sorted by
// name.  Never null.
CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resource_type,
                                          CFStringRef sub_dir_name);
// The names of the .lproj folders in Resources, sorted.  Never null.
CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);

// The text for key from table_name.strings ("Localizable" when null) of
// the best localisation whose table has the key.  When none has it: value
// when it is non-null and not empty, otherwise key.  Tables may be in any
// property-list form; each is read once and kept by the bundle.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef table_name);

#define CFCopyLocalizedString(key, comment) \
  CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), NULL)
#define CFCopyLocalizedStringFromTable(key, tbl, comment) \
  CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), (tbl))
#define CFCopyLocalizedStringFromTableInBundle(key, tbl, bundle, comment) \
  CFBundleCopyLocalizedString((bundle), (key), (key), (tbl))

// Code: the executable is loaded with dlopen (RTLD_NOW | RTLD_LOCAL) on
// first need and stays loaded until CFBundleUnloadExecutable.
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
void CFBundleUnloadExecutable(CFBundleRef bundle);
// Loads the executable when needed; null when it cannot be loaded or has
// no such symbol.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef function_name);
void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbol_name);

#ifdef __cplusplus
}
#endif
