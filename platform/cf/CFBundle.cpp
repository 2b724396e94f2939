#include "platform/cf/CFInternal.h"

ORV_CF_CONSTANT_STRING(kCFBundleInfoDictionaryVersionKey,
                       "CFBundleInfoDictionaryVersion");
ORV_CF_CONSTANT_STRING(kCFBundleExecutableKey, "CFBundleExecutable");
ORV_CF_CONSTANT_STRING(kCFBundleIdentifierKey, "CFBundleIdentifier");
ORV_CF_CONSTANT_STRING(kCFBundleVersionKey, "CFBundleVersion");
ORV_CF_CONSTANT_STRING(kCFBundleDevelopmentRegionKey,
                       "CFBundleDevelopmentRegion");
ORV_CF_CONSTANT_STRING(kCFBundleNameKey, "CFBundleName");
ORV_CF_CONSTANT_STRING(kCFBundleLocalizationsKey, "CFBundleLocalizations");
