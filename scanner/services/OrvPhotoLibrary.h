/* The photo-library plug-in's entry point (docs/scanner-plugins.md): the
 * bundle "orv2ipho.bundle" in "Library/Application Support/Orvane/iPhoto
 * Support/" of the system root exports this one C function. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define kOrvPhotoLibraryBundleName "orv2ipho.bundle"
#define kOrvPhotoLibrarySubmitName "submit2"

/* Hands `count` files (NUL-terminated UTF-8 absolute paths, in order) to the
 * photo library. `reserved` is 0. Answers 0 on success, else a negative
 * code of the plug-in's. */
typedef int32_t (*OrvPhotoLibrarySubmitProc)(int32_t reserved, const char* const* paths,
                                             int32_t count);
int32_t submit2(int32_t reserved, const char* const* paths, int32_t count);

#ifdef __cplusplus
}
#endif
