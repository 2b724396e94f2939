/* The plug-in ABI of the device-model framework (docs/devicemodel-plugins.md
 * is the contract): the one symbol a plug-in exports and the tables of its
 * classes.  Plain C: plug-ins include it, and nothing but these types
 * crosses between a plug-in and the framework. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DM_PLUGIN_ABI_VERSION 1u

/* The name of the one exported symbol. */
#define DM_PLUGIN_GET_CLASS_SYMBOL "DMPlugInGetClass"

/* The header of every class table. */
typedef struct DMPlugInClass {
  uint32_t abiVersion;      /* DM_PLUGIN_ABI_VERSION */
  uint32_t size;            /* bytes of the whole table */
  const char* protocol;     /* the protocol the class adopts */
  uint32_t protocolVersion; /* the version of that protocol's table */
} DMPlugInClass;

/* The table of class `className` for ABI `abiVersion`; null when the plug-in
 * has no such class or does not speak that version.  The table lives as
 * long as the plug-in is loaded. */
typedef const DMPlugInClass* (*DMPlugInGetClassFunction)(const char* className,
                                                         uint32_t abiVersion);

/* Secure data: protocol "ADMSecureData", version 1. */
#define DM_SECURE_DATA_PROTOCOL "ADMSecureData"
#define DM_SECURE_DATA_PROTOCOL_VERSION 1u

typedef struct DMSecureDataClass {
  DMPlugInClass header;
  /* New bytes from `length` bytes with cipher `cipher`: 0 and *out (bytes
   * for freeBytes, null when *outLength is 0) and *outLength on success;
   * any other result is a failure and sets nothing. */
  int32_t (*encrypt)(const uint8_t* bytes, size_t length, int32_t cipher, uint8_t** out,
                     size_t* outLength);
  int32_t (*decrypt)(const uint8_t* bytes, size_t length, int32_t cipher, uint8_t** out,
                     size_t* outLength);
  /* The MD5 digest of the bytes reduced to 32 bits. */
  uint32_t (*md5)(const uint8_t* bytes, size_t length);
  /* Releases bytes that encrypt or decrypt returned (null allowed). */
  void (*freeBytes)(uint8_t* bytes);
} DMSecureDataClass;

#ifdef __cplusplus
}
#endif
