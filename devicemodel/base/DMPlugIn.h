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

/* XML parser: protocol "ADMXMLParser", version 1.  The parser reads a whole
 * document and tells the host what it holds through the builder; the host
 * builds the tree. */
#define DM_XML_PARSER_PROTOCOL "ADMXMLParser"
#define DM_XML_PARSER_PROTOCOL_VERSION 1u

/* Limits a parser checks before it builds anything: a longer document or a
 * deeper one is a parse failure. */
#define DM_XML_MAX_DOCUMENT_BYTES (16u * 1024u * 1024u)
#define DM_XML_MAX_DEPTH 256u

/* Node kinds of the builder's text. */
#define DM_XML_KIND_TEXT 1
#define DM_XML_KIND_CDATA 4

typedef struct DMXMLBuilder {
  /* An element begins: its name and `count` attributes as name, value
   * pairs (attributes[2i], attributes[2i + 1]) in document order. */
  void (*startElement)(void* context, const char* name, const char* const* attributes,
                       size_t count);
  /* A namespace declared on the root element (prefix "" for the default
   * one); called after the root's startElement, before its content. */
  void (*addNamespace)(void* context, const char* prefix, const char* uri);
  /* Text (DM_XML_KIND_TEXT) or a CDATA section (DM_XML_KIND_CDATA) of the
   * element begun last: `length` bytes of UTF-8. */
  void (*text)(void* context, int32_t kind, const char* bytes, size_t length);
  /* The element begun last ends. */
  void (*endElement)(void* context);
} DMXMLBuilder;

typedef struct DMXMLParserClass {
  DMPlugInClass header;
  /* Parses `length` bytes: 0 after the builder has seen the whole tree;
   * any other result is a failure, and `error` (when not null) holds a
   * zero-terminated reason of at most `capacity` bytes, "line L, column
   * C: reason".  On failure the builder has seen nothing, or a beginning
   * that the host throws away. */
  int32_t (*parse)(const uint8_t* bytes, size_t length, const DMXMLBuilder* builder, void* context,
                   char* error, size_t capacity);
} DMXMLParserClass;

#ifdef __cplusplus
}
#endif
