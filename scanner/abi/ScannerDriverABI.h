/* The scanner driver-bundle ABI (docs/scanner-driver-abi.md): the exports of
 * the driver, scanner-access and all-in-one finder bundles, the table of 60
 * interfaces a driver bundle fills, the records they exchange and the device
 * error codes.  C, standard headers only, so that bundles include nothing
 * else of the device layer; every record offset and size is checked here.
 *
 * Every operation returns an int32_t (negative: failure) and ends with
 * `uint32_t* deviceError`, never null, which the bundle writes on every call
 * (a TERR_ code, 0 on success).  All operations but IScanner::open take the
 * session id first.  Wide text is NUL-terminated uint32_t code units. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the scanner driver-bundle ABI is defined for little-endian hosts"
#endif

#ifdef __cplusplus
/* The check runs at compile time and emits no code, so a record whose layout drifts stops the
   build instead of misreading memory at run time. C++ and C11 spell the keyword differently, and
   both need a string literal as the message. */
#define ORV_ABI_ASSERT(condition, message) static_assert(condition, message)
#else
#define ORV_ABI_ASSERT(condition, message) _Static_assert(condition, message)
#endif
/* The # operators turn the arguments into text that joins into one message: flags of OrvDeviceInfo
   gives "OrvDeviceInfo.flags at 48". An offset written as a sum is shown as written, so feeder in
   the table reads "at 8 + 3 * 8", not "at 32". */
#define ORV_ABI_FIELD(type, field, offset) \
  ORV_ABI_ASSERT(offsetof(type, field) == (offset), #type "." #field " at " #offset)
/* Offset checks alone would miss a field added at the end or padding after the last field; the
   size check catches both. It also fixes the stride of records held in arrays, such as the 36-byte
   resolution rows. */
#define ORV_ABI_SIZE(type, size) ORV_ABI_ASSERT(sizeof(type) == (size), #type " of " #size " bytes")

/* The table places entry n at byte 8 + n * 8, and OrvEventSink puts its callback at byte 8. Both
   hold only with 8-byte pointers, so a 32-bit build must fail here. */
ORV_ABI_ASSERT(sizeof(void*) == 8, "the scanner driver-bundle ABI is defined for 64-bit pointers");

#ifdef __cplusplus
extern "C" {
#endif

/* major << 16 | minor, written by the caller into the table. */
#define ORV_SCANNER_ABI_MAJOR 1
/* The minor number sits in the low 16 bits, so changing it leaves version >> 16, the part
   OpenMacZorla accepts or refuses, as it was. */
#define ORV_SCANNER_ABI_MINOR 0
/* With major 1 and minor 0 this is 0x00010000, or 65536. The major number is read back with a
   shift right by 16; comparing the whole word would also refuse tables that differ in the minor
   number alone. */
#define ORV_SCANNER_ABI_VERSION ((ORV_SCANNER_ABI_MAJOR << 16) | ORV_SCANNER_ABI_MINOR)
/* Counts pointer slots, reserved ones included: entries 0 to 33 are single fields and reserved34
   holds the other 26, which makes 60. A new interface takes over a reserved slot, so the count and
   the table size stay the same. */
#define ORV_INTERFACE_ENTRY_COUNT 60

/* Results of OpenMacZorla (any negative value is a failure). */
#define ORV_ABI_FAILED (-1)
/* Kept apart from ORV_ABI_FAILED so that a caller can tell a version mismatch from other failures,
   while a plain test for a negative result still catches both. */
#define ORV_ABI_WRONG_VERSION (-2)

/* Device error codes. */
enum {
  /* These codes are zero or positive and travel through deviceError; the int32_t an operation
     returns is a separate value that is negative on failure. The numbers are written out because
     they cross the bundle boundary: renumbering one would make a caller and a bundle built apart
     disagree on its meaning. */
  TERR_NONE = 0,
  TERR_INVALID_SESSION = 1,
  TERR_INVALID_PARAMETER = 2,
  TERR_SCANNER_NOT_FOUND = 3,
  TERR_SCANNER_NOT_LOCKED = 4,
  TERR_SCANNER_LOCK_FAILED = 5,
  TERR_SCANNER_LAMP_OFF = 6,
  TERR_CALIBRATION_FAILED = 7,
  TERR_OUT_OF_MEMORY = 8,
  TERR_UNKNOWN = 9,
  TERR_NOT_IMPLEMENTED = 10,
  TERR_SCANNER_HOME_FAILED = 11,
  TERR_SCANNER_COMMUNICATION_FAILED = 12,
  TERR_INVALID_TOOLKIT = 13,
  TERR_INVALID_PROPERTY = 14,
  TERR_SCANNER_END_OF_PAGE = 15,
  TERR_CANCEL_PRESSED = 16,
  TERR_SCANNER_LAMP_FAILED = 17,
  TERR_ADF_JAMMED = 100,
  TERR_ADF_EMPTY = 101,
  TERR_ADF_END_OF_PAGE = 102,
  TERR_ADF_HATCH_OPEN = 103,
  TERR_APF_JAMMED = 104,
  TERR_APF_GENERAL_ERROR = 105,
  DTERR_ADF_DUPLEX_PAGE_TOO_SHORT = 106,
  DTERR_ADF_DUPLEX_PAGE_TOO_LONG = 107,
  TERR_ADF_PICK_FAILED = 108,
  TERR_ADF_DPD = 109,
  TERR_DIAG_NO_ADF = 120,
  TERR_DIAG_MOVE_FAILED = 121,
  /* The three TERR_JAM_ codes also serve as plain values: IFeederDetail::jamPlace writes one of
     them to its place argument, apart from the code it writes to deviceError. */
  TERR_JAM_INPUT_TRAY = 130,
  TERR_JAM_OUTPUT_TRAY = 131,
  TERR_JAM_CLEANOUT = 132,
  TERR_STRINGTABLE_NO_RESDLL = 200,
  TERR_STRINGTABLE_NO_STRINGS = 201,
  TERR_XPA_LAMP_FAILED = 300,
  TERR_XPA_ALIGN_FAILED = 301,
  TERR_BACKING_NOT_REMOVED = 320, /* (TMA) */
  TERR_TEMPLATE = 321,            /* (TMA) */
  TERR_UNPLUGGED = 322,           /* (TMA) */
  TERR_BUSY = 323,                /* (TMA) */
  TERR_RESERVE_BUSY = 400,
  TERR_RESERVE_FAILED = 401,
  TERR_SPF_NOT_SUPPORTED = 500,
  TERR_NO_DESTINATIONS = 600,
  TERR_IMPRINTER_NO_PAPER = 700,
  TERR_IMPRINTER_NO_CARTRIDGE = 701
};

/* SCANNER_PARAMETERS values. */
enum { T_COLOR = 1, T_GREYSCALE = 2, T_BW = 4, T_COLOR_T5R = 8, T_COLOR_T5R_RAW = 16 };
/* Bits that combine in ScanOptions: preview with infrared is 1 + 16 = 17. They have the same
   values as the preview, dither and dust-and-scratch bits of OrvDeviceInfo.flags2. */
enum { T_OPTION_PREVIEW = 1, T_OPTION_DITHER = 8, T_OPTION_INFRARED = 16 };
/* The values match the bits of OrvDeviceInfo.greyFlags, so a channel can be tested against what
   the device offers with greyFlags & T_GREY_GREEN before it goes into GreyChannel. */
enum { T_GREY_RED = 1, T_GREY_GREEN = 2, T_GREY_BLUE = 4, T_GREY_NTSC = 8, T_GREY_SENSOR = 16 };
/* Plain numbers, not bits, so they must be compared and not masked: 3 is the negative method, not
   ADF plus positive. They run parallel to the T_RES_ kinds, and a zeroed SCANNER_PARAMETERS
   selects the flatbed. */
enum {
  T_METHOD_FLATBED = 0,
  T_METHOD_ADF = 1,
  T_METHOD_XPA_POSITIVE = 2,
  T_METHOD_XPA_NEGATIVE = 3
};
/* Compression types (ICompression::setType). */
enum { COMPRESS_NONE = 1, COMPRESS_YCC = 2, COMPRESS_JPG = 4 };
/* Resolution list kinds (IResCCD::list, IResolution::list). */
enum { T_RES_FLATBED = 0, T_RES_ADF = 1, T_RES_XPA_POSITIVE = 2, T_RES_XPA_NEGATIVE = 3 };
/* IEventNotify: information flags and events. */
enum { T_EVENTS_CAN_CANCEL = 1 };
/* Separate bits, so one mask can ask for several events: percent with the first state is 2 + 4 =
   6, and the six together are 126. Bit 1 has no event here. */
enum {
  T_EVENT_PERCENT = 2,
  T_EVENT_STATE_1 = 4,
  T_EVENT_STATE_2 = 8,
  T_EVENT_STATE_3 = 16,
  T_EVENT_STATE_4 = 32,
  T_EVENT_STATE_5 = 64
};
/* INVRAMWrapper value ids. */
enum { T_NVRAM_SCAN_COUNT = 1, T_NVRAM_BORN_ON_DATE = 8 };

/* Property names (IProperties), sent as wide text. */
#define PROPSTR_FWVERSION "Firmware Version"
/* A narrow literal, which must be widened to uint32_t units before it can be the name argument of
   IProperties: these 13 characters become 14 units with the NUL, 56 bytes in all. */
#define PROPSTR_ACTIVELAMP "CurrentLampOn"
/* The space is part of the name, so it has to be kept when the text is widened: 8 characters, 9
   units with the NUL. */
#define PROPSTR_CCDTYPE "CCD Type"

/* ---- Records ---------------------------------------------------------- */

/* IScanner::deviceInfo */
typedef struct OrvDeviceInfo {
  /* One-byte characters, unlike the wide text of IProperties and IFrontPanel, with room for 15 and
     a NUL. */
  char model[16];
  uint16_t warmUpSeconds;
  uint16_t opticalResolution;
  uint16_t maxResolutionX;
  uint16_t maxResolutionY;
  uint16_t minResolution;
  /* In the records a reserved field is named after its byte offset, here 26. These two bytes bring
     maxExtentX to 28, a multiple of 4; spelling them out keeps the compiler from adding padding
     that no field names. */
  uint8_t reserved26[2];
  uint32_t maxExtentX;
  uint8_t reserved32[4];
  uint32_t maxExtentY;
  uint8_t reserved40[8];
  /* The bits have the same numbers as the first four ScanMode values, T_COLOR to T_COLOR_T5R. A
     value of 3 means colour, and grey made in hardware. */
  uint32_t flags;     /* 1 colour, 2 grey in hardware, 4 black and white in hardware, 8 6-colour */
  /* The bits share their values with the T_OPTION_ constants, so an option can be tested here
     before it is set in ScanOptions. */
  uint32_t flags2;    /* 1 preview mode, 8 dither in hardware, 16 hardware dust-and-scratch */
  uint16_t greyFlags; /* 1 from red, 2 from green, 4 from blue, 8 NTSC, 16 grey sensor */
  uint16_t scannerType; /* 1 scroll-fed */
  uint8_t reserved60[2];
  /* Eight depths fill the array and leave no room for the closing 0, so a reader must stop at the
     0 or after 8 entries, whichever comes first. The bytes 8, 16, 0 mean two depths. */
  uint8_t colorDepths[8]; /* 0 ends the list */
  uint8_t greyDepths[8];
  uint8_t reserved78[2];
  uint32_t gammaEntries;
  uint32_t gammaMaxValue;
  /* Times gammaEntries, this gives the bytes one table takes: 1024 entries of 2 bytes need 2048. */
  uint16_t gammaBytesPerEntry;
  uint16_t greySensorMaxResolution;
  uint8_t reserved92[32];
} OrvDeviceInfo;
/* Each field starts where the one before it ends, up to reserved92 at 92 + 32 = 124, so the record
   has no hidden padding. When a reserved range is given a meaning, the new fields and what is left
   of the range must still add up to the same bytes. */
ORV_ABI_SIZE(OrvDeviceInfo, 124);
ORV_ABI_FIELD(OrvDeviceInfo, model, 0);
ORV_ABI_FIELD(OrvDeviceInfo, warmUpSeconds, 16);
ORV_ABI_FIELD(OrvDeviceInfo, opticalResolution, 18);
ORV_ABI_FIELD(OrvDeviceInfo, maxResolutionX, 20);
ORV_ABI_FIELD(OrvDeviceInfo, maxResolutionY, 22);
ORV_ABI_FIELD(OrvDeviceInfo, minResolution, 24);
ORV_ABI_FIELD(OrvDeviceInfo, reserved26, 26);
ORV_ABI_FIELD(OrvDeviceInfo, maxExtentX, 28);
ORV_ABI_FIELD(OrvDeviceInfo, reserved32, 32);
ORV_ABI_FIELD(OrvDeviceInfo, maxExtentY, 36);
ORV_ABI_FIELD(OrvDeviceInfo, reserved40, 40);
ORV_ABI_FIELD(OrvDeviceInfo, flags, 48);
ORV_ABI_FIELD(OrvDeviceInfo, flags2, 52);
ORV_ABI_FIELD(OrvDeviceInfo, greyFlags, 56);
ORV_ABI_FIELD(OrvDeviceInfo, scannerType, 58);
ORV_ABI_FIELD(OrvDeviceInfo, reserved60, 60);
ORV_ABI_FIELD(OrvDeviceInfo, colorDepths, 62);
ORV_ABI_FIELD(OrvDeviceInfo, greyDepths, 70);
ORV_ABI_FIELD(OrvDeviceInfo, reserved78, 78);
ORV_ABI_FIELD(OrvDeviceInfo, gammaEntries, 80);
ORV_ABI_FIELD(OrvDeviceInfo, gammaMaxValue, 84);
ORV_ABI_FIELD(OrvDeviceInfo, gammaBytesPerEntry, 88);
ORV_ABI_FIELD(OrvDeviceInfo, greySensorMaxResolution, 90);
ORV_ABI_FIELD(OrvDeviceInfo, reserved92, 92);

/* IFeeder::info */
typedef struct OrvFeederInfo {
  uint8_t present;
  uint8_t reserved1[17];
  /* A 16-bit code and not a flag byte; the 17 reserved bytes before it bring it to the even offset
     18. */
  uint16_t feederType; /* 1: cannot rescan, checked for paper before each scan */
  uint8_t canDetectEndOfPage;
  uint8_t reserved21[3];
  /* At byte 24, like the field of the same name in OrvDuplexInfo, but with other meanings: bit 1
     says here that duplex exists, and there that software may control it. A test written for one
     record must not be reused on the other. */
  uint8_t duplexFlags; /* 1 duplex available */
  uint8_t reserved25[5];
  uint16_t maxResolutionX;
  uint16_t maxResolutionY;
  uint16_t minResolution;
  /* Needs no filler before it: the three 16-bit resolutions end at byte 36, which is already a
     multiple of 4. */
  uint32_t maxExtentX;
  uint8_t reserved40[4];
  uint32_t maxExtentY;
  uint8_t reserved48[4];
  /* Duplex scans have limits of their own, so an area that fits maxExtentX and maxExtentY still
     has to be checked against this pair before a two-sided scan. */
  uint32_t duplexMaxExtentX;
  uint8_t reserved56[4];
  uint32_t duplexMaxExtentY;
  uint8_t reserved64[4];
  /* A different set from OrvDeviceInfo.flags: only the 6-colour bit is described here, so the
     colour, grey and black-and-white bits should be read from the device record. */
  uint32_t flags;  /* 8 6-colour */
  uint32_t flags2; /* 1 preview mode, 16 hardware dust-and-scratch */
  uint8_t reserved76[2];
  uint8_t colorDepths[8];
  uint8_t greyDepths[8];
  /* Fills the record from 94 to 188 bytes. The total is a multiple of 4, as the 32-bit fields
     require, so no padding follows. */
  uint8_t reserved94[94];
} OrvFeederInfo;
ORV_ABI_SIZE(OrvFeederInfo, 188);
ORV_ABI_FIELD(OrvFeederInfo, present, 0);
ORV_ABI_FIELD(OrvFeederInfo, reserved1, 1);
ORV_ABI_FIELD(OrvFeederInfo, feederType, 18);
ORV_ABI_FIELD(OrvFeederInfo, canDetectEndOfPage, 20);
ORV_ABI_FIELD(OrvFeederInfo, reserved21, 21);
ORV_ABI_FIELD(OrvFeederInfo, duplexFlags, 24);
ORV_ABI_FIELD(OrvFeederInfo, reserved25, 25);
ORV_ABI_FIELD(OrvFeederInfo, maxResolutionX, 30);
ORV_ABI_FIELD(OrvFeederInfo, maxResolutionY, 32);
ORV_ABI_FIELD(OrvFeederInfo, minResolution, 34);
ORV_ABI_FIELD(OrvFeederInfo, maxExtentX, 36);
ORV_ABI_FIELD(OrvFeederInfo, reserved40, 40);
ORV_ABI_FIELD(OrvFeederInfo, maxExtentY, 44);
ORV_ABI_FIELD(OrvFeederInfo, reserved48, 48);
ORV_ABI_FIELD(OrvFeederInfo, duplexMaxExtentX, 52);
ORV_ABI_FIELD(OrvFeederInfo, reserved56, 56);
ORV_ABI_FIELD(OrvFeederInfo, duplexMaxExtentY, 60);
ORV_ABI_FIELD(OrvFeederInfo, reserved64, 64);
ORV_ABI_FIELD(OrvFeederInfo, flags, 68);
ORV_ABI_FIELD(OrvFeederInfo, flags2, 72);
ORV_ABI_FIELD(OrvFeederInfo, reserved76, 76);
ORV_ABI_FIELD(OrvFeederInfo, colorDepths, 78);
ORV_ABI_FIELD(OrvFeederInfo, greyDepths, 86);
ORV_ABI_FIELD(OrvFeederInfo, reserved94, 94);

/* IDuplex::info */
typedef struct OrvDuplexInfo {
  uint8_t present;
  uint8_t reserved1[21];
  /* Separate from present: duplex hardware and the means to control it are reported in different
     bytes, and duplexFlags then says what that control allows. */
  uint8_t controlPresent;
  uint8_t reserved23[1];
  uint8_t duplexFlags; /* 1 software control allowed, 2 state readable */
  uint8_t reserved25[47];
  uint32_t flags;  /* 8 6-colour */
  uint32_t flags2; /* 16 hardware dust-and-scratch */
  /* 34 bytes, so that rotation falls at 80 + 34 = 114. An even offset is enough for a 16-bit
     field. */
  uint8_t reserved80[34];
  uint16_t rotation;
  uint8_t reserved116[76];
} OrvDuplexInfo;
/* The tail runs from 116 to 192. The same size as OrvFrontPanelInfo is a coincidence of numbers;
   the fields lie at different offsets, so the size does not identify the record. */
ORV_ABI_SIZE(OrvDuplexInfo, 192);
ORV_ABI_FIELD(OrvDuplexInfo, present, 0);
ORV_ABI_FIELD(OrvDuplexInfo, reserved1, 1);
ORV_ABI_FIELD(OrvDuplexInfo, controlPresent, 22);
ORV_ABI_FIELD(OrvDuplexInfo, reserved23, 23);
ORV_ABI_FIELD(OrvDuplexInfo, duplexFlags, 24);
ORV_ABI_FIELD(OrvDuplexInfo, reserved25, 25);
ORV_ABI_FIELD(OrvDuplexInfo, flags, 72);
ORV_ABI_FIELD(OrvDuplexInfo, flags2, 76);
ORV_ABI_FIELD(OrvDuplexInfo, reserved80, 80);
ORV_ABI_FIELD(OrvDuplexInfo, rotation, 114);
ORV_ABI_FIELD(OrvDuplexInfo, reserved116, 116);

/* IFeederDetail::info */
typedef struct OrvFeederDetailInfo {
  uint8_t present;
  uint8_t reserved1[107];
} OrvFeederDetailInfo;
/* The fields are single bytes, so the compiler has no alignment to round up to; the length of
   reserved1 alone makes the size, 1 + 107 = 108. */
ORV_ABI_SIZE(OrvFeederDetailInfo, 108);
ORV_ABI_FIELD(OrvFeederDetailInfo, present, 0);
ORV_ABI_FIELD(OrvFeederDetailInfo, reserved1, 1);

/* IAdapter::info */
typedef struct OrvAdapterInfo {
  uint8_t present;
  /* Starts at the odd offset 1, which char allows, and its 17 bytes end at 18, where warmUpSeconds
     needs an even offset. With 16 characters, as in OrvDeviceInfo, a padding byte would slip in
     unnamed. */
  char model[17];
  uint16_t warmUpSeconds;
  uint8_t reserved20[2];
  uint16_t maxResolutionX;
  uint16_t maxResolutionY;
  uint16_t minResolution;
  uint32_t maxExtentX;
  uint8_t reserved32[4];
  uint32_t maxExtentY;
  uint8_t reserved40[4];
  uint32_t flags;  /* 8 6-colour */
  uint32_t flags2; /* 1 preview mode, 16 hardware dust-and-scratch */
  uint8_t reserved52[4];
  /* One list for the adapter, where the device and feeder records keep colour and grey lists
     apart. With 8 entries it is full, so a loop over it must be bounded by the array as well as by
     a 0. */
  uint8_t depths[8];
  uint8_t reserved64[18];
  uint16_t rotation;
  uint8_t reserved84[32];
} OrvAdapterInfo;
/* The last checked field starts at 84 and is 32 bytes long, which gives 116. */
ORV_ABI_SIZE(OrvAdapterInfo, 116);
ORV_ABI_FIELD(OrvAdapterInfo, present, 0);
ORV_ABI_FIELD(OrvAdapterInfo, model, 1);
ORV_ABI_FIELD(OrvAdapterInfo, warmUpSeconds, 18);
ORV_ABI_FIELD(OrvAdapterInfo, reserved20, 20);
ORV_ABI_FIELD(OrvAdapterInfo, maxResolutionX, 22);
ORV_ABI_FIELD(OrvAdapterInfo, maxResolutionY, 24);
ORV_ABI_FIELD(OrvAdapterInfo, minResolution, 26);
ORV_ABI_FIELD(OrvAdapterInfo, maxExtentX, 28);
ORV_ABI_FIELD(OrvAdapterInfo, reserved32, 32);
ORV_ABI_FIELD(OrvAdapterInfo, maxExtentY, 36);
ORV_ABI_FIELD(OrvAdapterInfo, reserved40, 40);
ORV_ABI_FIELD(OrvAdapterInfo, flags, 44);
ORV_ABI_FIELD(OrvAdapterInfo, flags2, 48);
ORV_ABI_FIELD(OrvAdapterInfo, reserved52, 52);
ORV_ABI_FIELD(OrvAdapterInfo, depths, 56);
ORV_ABI_FIELD(OrvAdapterInfo, reserved64, 64);
ORV_ABI_FIELD(OrvAdapterInfo, rotation, 82);
ORV_ABI_FIELD(OrvAdapterInfo, reserved84, 84);

/* ITemplates::count */
typedef struct OrvTemplateCount {
  uint8_t reserved0[22];
  /* The only field with a meaning, at byte 22. The record is 64 bytes long, so a caller must hand
     over a whole OrvTemplateCount and not the address of a 16-bit counter. */
  uint16_t count;
  uint8_t reserved24[40];
} OrvTemplateCount;
ORV_ABI_SIZE(OrvTemplateCount, 64);
ORV_ABI_FIELD(OrvTemplateCount, reserved0, 0);
ORV_ABI_FIELD(OrvTemplateCount, count, 22);
ORV_ABI_FIELD(OrvTemplateCount, reserved24, 24);

/* ITemplates::templateInfo */
typedef struct OrvTemplateInfo {
  uint8_t reserved0[4];
  uint32_t maxExtentX;
  uint8_t reserved8[4];
  uint32_t maxExtentY;
  uint8_t reserved16[4];
  uint16_t rotation;
  uint8_t mirror;
  /* One byte that moves templateType from the odd offset 23 to 24. */
  uint8_t reserved23[1];
  uint16_t templateType;
  uint8_t reserved26[38];
} OrvTemplateInfo;
ORV_ABI_SIZE(OrvTemplateInfo, 64);
ORV_ABI_FIELD(OrvTemplateInfo, reserved0, 0);
ORV_ABI_FIELD(OrvTemplateInfo, maxExtentX, 4);
ORV_ABI_FIELD(OrvTemplateInfo, reserved8, 8);
ORV_ABI_FIELD(OrvTemplateInfo, maxExtentY, 12);
ORV_ABI_FIELD(OrvTemplateInfo, reserved16, 16);
ORV_ABI_FIELD(OrvTemplateInfo, rotation, 20);
ORV_ABI_FIELD(OrvTemplateInfo, mirror, 22);
ORV_ABI_FIELD(OrvTemplateInfo, reserved23, 23);
ORV_ABI_FIELD(OrvTemplateInfo, templateType, 24);
ORV_ABI_FIELD(OrvTemplateInfo, reserved26, 26);

/* INVRAMWrapper::info */
typedef struct OrvDeviceMemoryInfo {
  uint8_t reserved0[4];
  /* The bits equal the T_NVRAM_ ids 1 and 8, so flags & id shows whether the device keeps a value
     before readValue or writeValue is called with that id. Flags of 8 mean a born-on date but no
     scan count. */
  uint32_t flags; /* 1 scan count kept, 8 born-on date kept */
  uint8_t reserved8[8];
} OrvDeviceMemoryInfo;
ORV_ABI_SIZE(OrvDeviceMemoryInfo, 16);
ORV_ABI_FIELD(OrvDeviceMemoryInfo, reserved0, 0);
ORV_ABI_FIELD(OrvDeviceMemoryInfo, flags, 4);
ORV_ABI_FIELD(OrvDeviceMemoryInfo, reserved8, 8);

/* INVRAMBlock::info */
typedef struct OrvNVRAMBlockInfo {
  /* A 16-bit size, so a block has at most 65535 bytes, although INVRAMBlock::read takes its offset
     and length as 32-bit values. */
  uint16_t size; /* bytes */
  uint8_t reserved2[42];
} OrvNVRAMBlockInfo;
ORV_ABI_SIZE(OrvNVRAMBlockInfo, 44);
ORV_ABI_FIELD(OrvNVRAMBlockInfo, size, 0);
ORV_ABI_FIELD(OrvNVRAMBlockInfo, reserved2, 2);

/* ICompression::info */
typedef struct OrvCompressionInfo {
  /* The types are separate bits, so 5 means uncompressed and JPEG but not YCC. A type is tested
     with typesAvailable & COMPRESS_JPG before it is passed to ICompression::setType. */
  uint32_t typesAvailable; /* mask of COMPRESS_ types */
  uint32_t defaultType;
  uint8_t reserved8[4];
  /* Forms a range with maxJpegLevel for the level that setJpegLevel takes. */
  uint32_t minJpegLevel;
  uint32_t maxJpegLevel;
  uint8_t reserved20[4];
  /* The 0 needs no special case when the test is resolution <= maxResolution: no real resolution
     passes it. With 600 here, a scan at 300 may be compressed and one at 1200 may not. */
  uint16_t maxResolution; /* highest resolution that may be compressed, 0 none */
  uint8_t reserved26[2];
  /* A set bit 4 takes something away instead of offering it, unlike the feature bits of the device
     record, so the test has to be read the other way round. */
  uint32_t flags24; /* 4: no JPEG quality table for 24-bit data */
  uint32_t flags8;
  uint32_t flags1;
  uint8_t reserved40[24];
} OrvCompressionInfo;
ORV_ABI_SIZE(OrvCompressionInfo, 64);
ORV_ABI_FIELD(OrvCompressionInfo, typesAvailable, 0);
ORV_ABI_FIELD(OrvCompressionInfo, defaultType, 4);
ORV_ABI_FIELD(OrvCompressionInfo, reserved8, 8);
ORV_ABI_FIELD(OrvCompressionInfo, minJpegLevel, 12);
ORV_ABI_FIELD(OrvCompressionInfo, maxJpegLevel, 16);
ORV_ABI_FIELD(OrvCompressionInfo, reserved20, 20);
ORV_ABI_FIELD(OrvCompressionInfo, maxResolution, 24);
ORV_ABI_FIELD(OrvCompressionInfo, reserved26, 26);
ORV_ABI_FIELD(OrvCompressionInfo, flags24, 28);
ORV_ABI_FIELD(OrvCompressionInfo, flags8, 32);
ORV_ABI_FIELD(OrvCompressionInfo, flags1, 36);
ORV_ABI_FIELD(OrvCompressionInfo, reserved40, 40);

/* IFrontPanel::info */
typedef struct OrvFrontPanelInfo {
  uint8_t reserved0[8];
  /* Bit 1 is the one to test before IFrontPanel::showText: a bundle can supply the interface for a
     panel that has no text display. */
  uint32_t flags; /* 1 text display */
  uint8_t reserved12[180];
} OrvFrontPanelInfo;
ORV_ABI_SIZE(OrvFrontPanelInfo, 192);
ORV_ABI_FIELD(OrvFrontPanelInfo, reserved0, 0);
ORV_ABI_FIELD(OrvFrontPanelInfo, flags, 8);
ORV_ABI_FIELD(OrvFrontPanelInfo, reserved12, 12);

/* IColorMatrix::info */
typedef struct OrvColorMatrixInfo {
  uint8_t reserved0[3];
  /* At byte 3, after three reserved bytes; reading the first byte, where other records keep
     present, would give an unrelated value. */
  uint8_t available;
  uint8_t reserved4[40];
} OrvColorMatrixInfo;
ORV_ABI_SIZE(OrvColorMatrixInfo, 44);
ORV_ABI_FIELD(OrvColorMatrixInfo, reserved0, 0);
ORV_ABI_FIELD(OrvColorMatrixInfo, available, 3);
ORV_ABI_FIELD(OrvColorMatrixInfo, reserved4, 4);

/* IEventNotify::info */
typedef struct OrvEventsInfo {
  uint32_t flags; /* T_EVENTS_CAN_CANCEL */
  /* A word of T_EVENT_ bits, the same form as the mask of IEventNotify::subscribe. */
  uint32_t eventMask;
  uint8_t reserved8[40];
} OrvEventsInfo;
ORV_ABI_SIZE(OrvEventsInfo, 48);
ORV_ABI_FIELD(OrvEventsInfo, flags, 0);
ORV_ABI_FIELD(OrvEventsInfo, eventMask, 4);
ORV_ABI_FIELD(OrvEventsInfo, reserved8, 8);

/* IScanner::setParameters (the scan information) */
typedef struct OrvScanInfo {
  /* Multiplied by lines this can exceed 32 bits: 30000 bytes by 200000 lines is 6,000,000,000,
     past the limit of 4,294,967,295. Widen to 64 bits before multiplying. */
  uint32_t bytesPerLine;
  uint32_t lines;
  uint8_t reserved8[44];
} OrvScanInfo;
ORV_ABI_SIZE(OrvScanInfo, 52);
ORV_ABI_FIELD(OrvScanInfo, bytesPerLine, 0);
ORV_ABI_FIELD(OrvScanInfo, lines, 4);
ORV_ABI_FIELD(OrvScanInfo, reserved8, 8);

/* IConvolution::describe */
typedef struct OrvConvolutionInfo {
  /* Two bytes here but uint32_t in IConvolution::load, as is count, so both widen without loss
     when they are passed on. */
  uint16_t kind;
  uint16_t count;
  uint8_t reserved4[12];
} OrvConvolutionInfo;
ORV_ABI_SIZE(OrvConvolutionInfo, 16);
ORV_ABI_FIELD(OrvConvolutionInfo, kind, 0);
ORV_ABI_FIELD(OrvConvolutionInfo, count, 2);
ORV_ABI_FIELD(OrvConvolutionInfo, reserved4, 4);

/* IDither::describe */
typedef struct OrvDitherInfo {
  uint32_t kind;
  uint32_t flags;
  /* An upper bound for dither values, which IDither::load takes as 32-bit numbers as well. */
  uint32_t maxValue;
  uint8_t reserved12[4];
} OrvDitherInfo;
ORV_ABI_SIZE(OrvDitherInfo, 16);
ORV_ABI_FIELD(OrvDitherInfo, kind, 0);
ORV_ABI_FIELD(OrvDitherInfo, flags, 4);
ORV_ABI_FIELD(OrvDitherInfo, maxValue, 8);
ORV_ABI_FIELD(OrvDitherInfo, reserved12, 12);

/* IScanner::setParameters and startScan; the area in 1/300 inch. */
typedef struct SCANNER_PARAMETERS {
  uint32_t PixelLeft;
  uint32_t PixelTop;
  /* Despite the name this is a distance in 1/300 inch and does not change with XResolution. A
     width of 8.5 inches is 2550 here; scanned at 600 per inch it yields 5100 pixels, or 2550 * 600
     / 300. */
  uint32_t PixelWidth;
  uint32_t PixelLength;
  /* Holds one mode, although the values are bits; the same bits are combined in the modeMask of
     the resolution rows, so ScanMode & modeMask tells whether a row applies. */
  uint32_t ScanMode;    /* T_COLOR, T_GREYSCALE, T_BW, T_COLOR_T5R, T_COLOR_T5R_RAW */
  uint32_t ScanOptions; /* T_OPTION_ bits */
  /* Counted per channel and not per pixel: 8 with three colour channels makes 24 bits per pixel. */
  uint8_t BitsPerChannel;
  uint8_t reserved25[1];
  uint16_t XResolution;
  uint16_t YResolution;
  uint16_t GreyChannel; /* T_GREY_ */
  uint16_t ScanMethod;  /* T_METHOD_ */
  /* The 32-bit fields force a size that is a multiple of 4, so two bytes would follow ScanMethod
     anyway. Naming them lets a caller set them to zero with the other fields. */
  uint8_t reserved34[2];
} SCANNER_PARAMETERS;
/* Both setParameters and startScan read this record, so a change of layout affects the two
   operations at once. */
ORV_ABI_SIZE(SCANNER_PARAMETERS, 36);
ORV_ABI_FIELD(SCANNER_PARAMETERS, PixelLeft, 0);
ORV_ABI_FIELD(SCANNER_PARAMETERS, PixelTop, 4);
ORV_ABI_FIELD(SCANNER_PARAMETERS, PixelWidth, 8);
ORV_ABI_FIELD(SCANNER_PARAMETERS, PixelLength, 12);
ORV_ABI_FIELD(SCANNER_PARAMETERS, ScanMode, 16);
ORV_ABI_FIELD(SCANNER_PARAMETERS, ScanOptions, 20);
ORV_ABI_FIELD(SCANNER_PARAMETERS, BitsPerChannel, 24);
ORV_ABI_FIELD(SCANNER_PARAMETERS, reserved25, 25);
ORV_ABI_FIELD(SCANNER_PARAMETERS, XResolution, 26);
ORV_ABI_FIELD(SCANNER_PARAMETERS, YResolution, 28);
ORV_ABI_FIELD(SCANNER_PARAMETERS, GreyChannel, 30);
ORV_ABI_FIELD(SCANNER_PARAMETERS, ScanMethod, 32);
ORV_ABI_FIELD(SCANNER_PARAMETERS, reserved34, 34);

/* IResolution::list */
typedef struct IResolutionDiscrete {
  uint16_t xStart;
  uint16_t xEnd;
  uint16_t yStart;
  uint16_t yEnd;
  /* A reader must look at this before the end values: with 0 the row stands for one x and y, such
     as 300 by 600, and not for a series. */
  uint16_t multiplier; /* 0: a single pair */
  uint8_t filterKind;
  uint8_t reserved11[1];
  /* Several modes can share one row: 3 makes it valid for T_COLOR and T_GREYSCALE. */
  uint32_t modeMask; /* T_COLOR ... bits */
  uint8_t depths[8]; /* 0 ends the list */
  uint8_t reserved24[12];
} IResolutionDiscrete;
ORV_ABI_SIZE(IResolutionDiscrete, 36);
ORV_ABI_FIELD(IResolutionDiscrete, xStart, 0);
ORV_ABI_FIELD(IResolutionDiscrete, xEnd, 2);
ORV_ABI_FIELD(IResolutionDiscrete, yStart, 4);
ORV_ABI_FIELD(IResolutionDiscrete, yEnd, 6);
ORV_ABI_FIELD(IResolutionDiscrete, multiplier, 8);
ORV_ABI_FIELD(IResolutionDiscrete, filterKind, 10);
ORV_ABI_FIELD(IResolutionDiscrete, reserved11, 11);
ORV_ABI_FIELD(IResolutionDiscrete, modeMask, 12);
ORV_ABI_FIELD(IResolutionDiscrete, depths, 16);
ORV_ABI_FIELD(IResolutionDiscrete, reserved24, 24);

/* Same size as IResolutionDiscrete, with modeMask and depths at the same offsets, but filterKind
   is at byte 8 instead of 10. A pointer to one kind therefore cannot stand in for the other. */
typedef struct IResolutionContinuous {
  uint16_t xMin;
  uint16_t xMax;
  uint16_t yMin;
  uint16_t yMax;
  uint8_t filterKind;
  uint8_t xEqualsY;
  uint8_t reserved10[2];
  uint32_t modeMask;
  uint8_t depths[8];
  uint8_t reserved24[12];
} IResolutionContinuous;
ORV_ABI_SIZE(IResolutionContinuous, 36);
ORV_ABI_FIELD(IResolutionContinuous, xMin, 0);
ORV_ABI_FIELD(IResolutionContinuous, xMax, 2);
ORV_ABI_FIELD(IResolutionContinuous, yMin, 4);
ORV_ABI_FIELD(IResolutionContinuous, yMax, 6);
ORV_ABI_FIELD(IResolutionContinuous, filterKind, 8);
ORV_ABI_FIELD(IResolutionContinuous, xEqualsY, 9);
ORV_ABI_FIELD(IResolutionContinuous, reserved10, 10);
ORV_ABI_FIELD(IResolutionContinuous, modeMask, 12);
ORV_ABI_FIELD(IResolutionContinuous, depths, 16);
ORV_ABI_FIELD(IResolutionContinuous, reserved24, 24);

/* The caller provides the whole record: a 16-byte head, then two arrays of 30 rows of 36 bytes.
   The second array starts at 16 + 1080 = 1096 and ends at 2176, whatever the counts say. */
typedef struct IResolutionRecord {
  uint32_t legacy; /* kind 0 only: use IResCCD instead */
  /* Tells how many rows of discrete are in use, as continuousCount does for the other array. Both
     arrays hold 30, so a loop must not go beyond that, and rows past the count carry no meaning. */
  uint16_t discreteCount;
  uint16_t continuousCount;
  uint8_t reserved8[8];
  /* Fixed at 30 rows, so continuous keeps its offset even when few discrete rows are used; the two
     lists are not packed together. */
  IResolutionDiscrete discrete[30];
  IResolutionContinuous continuous[30];
} IResolutionRecord;
ORV_ABI_SIZE(IResolutionRecord, 2176);
ORV_ABI_FIELD(IResolutionRecord, legacy, 0);
ORV_ABI_FIELD(IResolutionRecord, discreteCount, 4);
ORV_ABI_FIELD(IResolutionRecord, continuousCount, 6);
ORV_ABI_FIELD(IResolutionRecord, reserved8, 8);
ORV_ABI_FIELD(IResolutionRecord, discrete, 16);
ORV_ABI_FIELD(IResolutionRecord, continuous, 1096);

/* IResCCD::list */
typedef struct IResCCDDiscrete {
  /* These rows carry no mode mask or depths, unlike those of IResolutionRecord, so they cannot say
     that a resolution holds for some modes only. */
  uint16_t x;
  uint16_t y;
  /* 16 bits wide here but 8 bits in the other resolution rows. With three 16-bit fields a row is 6
     bytes, with no padding between array elements. */
  uint16_t filterKind;
} IResCCDDiscrete;
ORV_ABI_SIZE(IResCCDDiscrete, 6);
ORV_ABI_FIELD(IResCCDDiscrete, x, 0);
ORV_ABI_FIELD(IResCCDDiscrete, y, 2);
ORV_ABI_FIELD(IResCCDDiscrete, filterKind, 4);

typedef struct IResCCDContinuous {
  uint16_t xMin;
  uint16_t xMax;
  uint16_t yMin;
  uint16_t yMax;
  uint8_t filterKind;
  uint8_t xEqualsY;
} IResCCDContinuous;
ORV_ABI_SIZE(IResCCDContinuous, 10);
ORV_ABI_FIELD(IResCCDContinuous, xMin, 0);
ORV_ABI_FIELD(IResCCDContinuous, xMax, 2);
ORV_ABI_FIELD(IResCCDContinuous, yMin, 4);
ORV_ABI_FIELD(IResCCDContinuous, yMax, 6);
ORV_ABI_FIELD(IResCCDContinuous, filterKind, 8);
ORV_ABI_FIELD(IResCCDContinuous, xEqualsY, 9);

/* Works out as 4 bytes of counts, 30 * 6 = 180 bytes of discrete rows up to 184, and 30 * 10 = 300
   bytes of continuous rows up to 484. As in IResolutionRecord, the counts decide which rows are
   valid, up to 30 each. */
typedef struct IResCCDRecord {
  uint16_t discreteCount;
  uint16_t continuousCount;
  IResCCDDiscrete discrete[30];
  IResCCDContinuous continuous[30];
} IResCCDRecord;
ORV_ABI_SIZE(IResCCDRecord, 484);
ORV_ABI_FIELD(IResCCDRecord, discreteCount, 0);
ORV_ABI_FIELD(IResCCDRecord, continuousCount, 2);
ORV_ABI_FIELD(IResCCDRecord, discrete, 4);
ORV_ABI_FIELD(IResCCDRecord, continuous, 184);

/* The event sink of IEventNotify::subscribe; the bundle keeps a copy. */
typedef int32_t (*OrvEventCallback)(void* context, uint32_t session, uint32_t event, uint32_t value,
                                    uint32_t reserved);
/* Since the bundle copies the sink, the struct itself may be a local variable. What context points
   to is not copied and must live until unsubscribe has returned, after which it can be freed. */
typedef struct OrvEventSink {
  void* context;
  OrvEventCallback EventCallback;
} OrvEventSink;
ORV_ABI_SIZE(OrvEventSink, 16);
ORV_ABI_FIELD(OrvEventSink, context, 0);
ORV_ABI_FIELD(OrvEventSink, EventCallback, 8);

/* GetAiOZorlaDevice: both texts UTF-8 and NUL-terminated. */
typedef struct DeviceID {
  /* The limit is in bytes: 511 and the NUL, and one non-ASCII character takes two to four of them.
     A URI of that length has more characters than the 256 units of _SCAN_DEV_INFO::deviceFamily,
     so a conversion into that field must bound its output. */
  char deviceURI[512];
  /* At most 127 bytes before the NUL, hence at most 127 characters, which fit the 256 units of
     _SCAN_DEV_INFO::deviceDescription. */
  char modelName[128];
} DeviceID;
ORV_ABI_SIZE(DeviceID, 640);
ORV_ABI_FIELD(DeviceID, deviceURI, 0);
ORV_ABI_FIELD(DeviceID, modelName, 512);

/* ---- Interfaces (operations in table order) --------------------------- */

typedef struct IScanner {
  /* Hands out the session id that the other operations take, so it comes first. The name is 32-bit
     text, the same width that ScanDevInfo.h requires of wchar_t, but uint32_t is a distinct type
     in C++ and the pointer needs a cast. */
  int32_t (*open)(const uint32_t* deviceName, uint32_t connectionKind, uint32_t* session,
                  uint32_t* deviceError);
  int32_t (*close)(uint32_t session, uint32_t* deviceError);
  /* Belongs with unlock. A caller that leaves early after a successful lock still has to unlock,
     or the session keeps its hold on the scanner. */
  int32_t (*lock)(uint32_t session, uint32_t flags, uint32_t waitMs, uint32_t* deviceError);
  int32_t (*unlock)(uint32_t session, uint32_t* deviceError);
  int32_t (*lampState)(uint32_t session, uint32_t* lit, uint32_t* deviceError);
  int32_t (*lampOn)(uint32_t session, uint32_t* deviceError);
  int32_t (*deviceInfo)(uint32_t session, OrvDeviceInfo* info, uint32_t* deviceError);
  /* Besides taking the parameters it fills info with the line length and line count, which the
     caller needs to size its buffers before data arrives. */
  int32_t (*setParameters)(uint32_t session, const SCANNER_PARAMETERS* parameters,
                           OrvScanInfo* info, uint32_t* deviceError);
  int32_t (*calibrate)(uint32_t session, uint32_t* deviceError);
  /* Its place after calibrate is the position in the binary table, not the order of calls; moving
     it would make callers jump to the wrong operation. */
  int32_t (*finishOpen)(uint32_t session, uint32_t* deviceError);
  /* Takes the parameters again but returns no OrvScanInfo, so the image size has to come from
     setParameters, called with the same values. */
  int32_t (*startScan)(uint32_t session, const SCANNER_PARAMETERS* parameters,
                       uint32_t* deviceError);
  /* One tableBytes serves the three pointers, so the red, green and blue tables must have the same
     length. */
  int32_t (*gamma)(uint32_t session, uint32_t tableBytes, const void* red, const void* green,
                   const void* blue, uint32_t* deviceError);
  int32_t (*startTransfer)(uint32_t session, uint32_t* deviceError);
  /* Only the first bytesDelivered bytes of the buffer are data. If 65536 are wanted and 20000
     delivered, the caller uses 20000 and must not assume a full buffer. */
  int32_t (*read)(uint32_t session, void* buffer, uint32_t bytesWanted, uint32_t* bytesDelivered,
                  uint32_t* deviceError);
  int32_t (*endScan)(uint32_t session, uint32_t* deviceError);
} IScanner;
/* Catches an operation added or removed, but not two that were swapped, since the size stays the
   same. The order of the members must be kept by hand. */
ORV_ABI_SIZE(IScanner, 15 * sizeof(void*));

/* The answer of paperPresent has three values, so a plain non-zero test would take 2, cannot tell,
   for loaded paper. Compare with 1 and 0 explicitly. */
typedef struct IFeeder {
  /* present: 1 paper loaded, 0 empty, 2 the device cannot tell */
  int32_t (*paperPresent)(uint32_t session, uint32_t* present, uint32_t* deviceError);
  int32_t (*info)(uint32_t session, OrvFeederInfo* info, uint32_t* deviceError);
  int32_t (*feedMode)(uint32_t session, uint32_t mode, uint32_t* deviceError);
  int32_t (*abortStack)(uint32_t session, uint32_t* deviceError);
  int32_t (*pageLength)(uint32_t session, uint32_t* tenths, uint32_t* deviceError);
} IFeeder;
ORV_ABI_SIZE(IFeeder, 5 * sizeof(void*));

/* Switching the adapter lamp on is here, while reading its state is in IAdapterLamp, a different
   table entry. One can be null when the other is not, so each needs its own check. */
typedef struct IAdapter {
  int32_t (*info)(uint32_t session, OrvAdapterInfo* info, uint32_t* deviceError);
  int32_t (*lampOn)(uint32_t session, uint32_t* deviceError);
} IAdapter;
ORV_ABI_SIZE(IAdapter, 2 * sizeof(void*));

typedef struct IAdapterLamp {
  int32_t (*lampState)(uint32_t session, uint32_t* lit, uint32_t* deviceError);
} IAdapterLamp;
ORV_ABI_SIZE(IAdapterLamp, 1 * sizeof(void*));

typedef struct INVRAMBlock {
  int32_t (*info)(uint32_t session, OrvNVRAMBlockInfo* info, uint32_t* deviceError);
  /* The bytes read come back in count, apart from the length asked for, so use count when taking
     data out of the buffer. */
  int32_t (*read)(uint32_t session, uint32_t offset, uint32_t length, void* buffer, uint32_t* count,
                  uint32_t* deviceError);
} INVRAMBlock;
ORV_ABI_SIZE(INVRAMBlock, 2 * sizeof(void*));

typedef struct INVRAMWrapper {
  int32_t (*info)(uint32_t session, OrvDeviceMemoryInfo* info, uint32_t* deviceError);
  int32_t (*readValue)(uint32_t session, uint32_t id, uint32_t* value, uint32_t* deviceError);
  int32_t (*writeValue)(uint32_t session, uint32_t id, uint32_t value, uint32_t* deviceError);
} INVRAMWrapper;
ORV_ABI_SIZE(INVRAMWrapper, 3 * sizeof(void*));

/* The length of showText counts two bytes per character although a code unit takes four. For 5
   characters pass 2 * 5 + 2 = 12, from which (12 - 2) / 2 = 5 units are read; the real byte size,
   24, would let 11 units be read, past the end of the text. */
typedef struct IFrontPanel {
  int32_t (*info)(uint32_t session, OrvFrontPanelInfo* info, uint32_t* deviceError);
  /* length: 2 x characters + 2; at most (length - 2) / 2 code units are read. */
  int32_t (*showText)(uint32_t session, uint32_t mode, const uint32_t* text, uint32_t length,
                      uint32_t* deviceError);
} IFrontPanel;
ORV_ABI_SIZE(IFrontPanel, 2 * sizeof(void*));

typedef struct ILampTimeout {
  int32_t (*set)(uint32_t session, uint32_t value, uint32_t* deviceError);
} ILampTimeout;
ORV_ABI_SIZE(ILampTimeout, 1 * sizeof(void*));

typedef struct IColorMatrix {
  int32_t (*info)(uint32_t session, OrvColorMatrixInfo* info, uint32_t* deviceError);
  /* The signature carries no element count, so the caller must supply as many doubles as the
     bundle reads. */
  int32_t (*load)(uint32_t session, const double* matrix, uint32_t* deviceError);
} IColorMatrix;
ORV_ABI_SIZE(IColorMatrix, 2 * sizeof(void*));

/* The capacity of text is not a byte count: for a uint32_t array of 64 pass 64, which leaves 63
   characters and the NUL. Passing sizeof, 256, would allow writing far past the array. */
typedef struct IProperties {
  /* capacity in code units, the NUL included */
  int32_t (*text)(uint32_t session, const uint32_t* name, uint32_t* buffer, uint32_t capacity,
                  uint32_t* deviceError);
  /* The value is signed and separate from the result: a negative property is not a failure, so
     test the returned int32_t and not *value. */
  int32_t (*number)(uint32_t session, const uint32_t* name, int32_t* value, uint32_t* deviceError);
} IProperties;
ORV_ABI_SIZE(IProperties, 2 * sizeof(void*));

typedef struct IConvolution {
  int32_t (*describe)(uint32_t session, OrvConvolutionInfo* info, uint32_t* deviceError);
  /* One count applies to the three kernels, while each has a scale of its own. The elements are
     signed bytes, so a coefficient outside -128 to 127 has to be scaled before it is stored. */
  int32_t (*load)(uint32_t session, uint32_t kind, uint32_t count, const int8_t* kernel1,
                  int32_t scale1, const int8_t* kernel2, int32_t scale2, const int8_t* kernel3,
                  int32_t scale3, uint32_t* deviceError);
} IConvolution;
ORV_ABI_SIZE(IConvolution, 2 * sizeof(void*));

/* The matrix of load lies row by row, so the value for row 2, column 3 is at index 2 * 8 + 3 = 19.
   As 64 uint32_t values it takes 256 bytes; an 8-bit matrix must be widened first. */
typedef struct IDither {
  int32_t (*describe)(uint32_t session, OrvDitherInfo* info, uint32_t* deviceError);
  /* 64 values, 8 x 8 row by row */
  int32_t (*load)(uint32_t session, const uint32_t* matrix, uint32_t* deviceError);
} IDither;
ORV_ABI_SIZE(IDither, 2 * sizeof(void*));

typedef struct ICompression {
  int32_t (*info)(uint32_t session, OrvCompressionInfo* info, uint32_t* deviceError);
  /* Takes a single COMPRESS_ value, although typesAvailable holds several at once; passing the
     whole mask on would not name one type. */
  int32_t (*setType)(uint32_t session, uint32_t type, uint32_t* deviceError);
  int32_t (*setLongevity)(uint32_t session, uint32_t longevity, uint32_t* deviceError);
  int32_t (*setJpegLevel)(uint32_t session, uint32_t mode, uint32_t level, uint32_t* deviceError);
} ICompression;
ORV_ABI_SIZE(ICompression, 4 * sizeof(void*));

typedef struct IDuplex {
  int32_t (*info)(uint32_t session, OrvDuplexInfo* info, uint32_t* deviceError);
  int32_t (*enabled)(uint32_t session, uint32_t* enabled, uint32_t* deviceError);
  /* Opens a stack that endStack closes, so an error path between the two has to call endStack as
     well. */
  int32_t (*beginStack)(uint32_t session, uint32_t* deviceError);
  int32_t (*endStack)(uint32_t session, uint32_t* deviceError);
} IDuplex;
ORV_ABI_SIZE(IDuplex, 4 * sizeof(void*));

/* With jamPlace the jam code arrives in place, while deviceError reports on the call itself and is
   0 when the query worked, even though paper is jammed. */
typedef struct IFeederDetail {
  int32_t (*info)(uint32_t session, OrvFeederDetailInfo* info, uint32_t* deviceError);
  /* TERR_JAM_INPUT_TRAY, TERR_JAM_OUTPUT_TRAY, TERR_JAM_CLEANOUT */
  int32_t (*jamPlace)(uint32_t session, uint32_t* place, uint32_t* deviceError);
} IFeederDetail;
ORV_ABI_SIZE(IFeederDetail, 2 * sizeof(void*));

/* A session that has reserved the device gives it back through release, so an early exit after
   reserve must pass through it too. */
typedef struct INetwork {
  int32_t (*reserve)(uint32_t session, uint32_t mode, uint32_t* deviceError);
  int32_t (*release)(uint32_t session, uint32_t* deviceError);
  int32_t (*state)(uint32_t session, uint32_t which, uint32_t* state, uint32_t* deviceError);
  int32_t (*preRelease)(uint32_t session, uint32_t mode, uint32_t* deviceError);
} INetwork;
ORV_ABI_SIZE(INetwork, 4 * sizeof(void*));

/* Used in two steps: profileLength gives the size, the caller allocates that many bytes, then
   readProfile fills them. It returns no count, so the length passed must match the buffer. */
typedef struct IDeviceProfile {
  int32_t (*profileLength)(uint32_t session, uint32_t* length, uint32_t* deviceError);
  int32_t (*readProfile)(uint32_t session, uint32_t length, void* buffer, uint32_t* deviceError);
} IDeviceProfile;
ORV_ABI_SIZE(IDeviceProfile, 2 * sizeof(void*));

/* The mode values of infrared equal T_METHOD_XPA_POSITIVE and T_METHOD_XPA_NEGATIVE, and bit 0x10
   equals T_OPTION_INFRARED, so the result can be tested with the scan constants. */
typedef struct ITemplates {
  int32_t (*count)(uint32_t session, OrvTemplateCount* count, uint32_t* deviceError);
  int32_t (*templateInfo)(uint32_t session, uint32_t index, OrvTemplateInfo* info,
                          uint32_t* deviceError);
  /* mode 2 positives, 3 negatives; flags bit 0x10: infrared */
  int32_t (*infrared)(uint32_t session, uint32_t mode, uint32_t* flags, uint32_t* deviceError);
} ITemplates;
ORV_ABI_SIZE(ITemplates, 3 * sizeof(void*));

/* The list to use for kind T_RES_FLATBED when IResolution::list sets legacy. It is an entry of its
   own and may be null, so check it before switching over. */
typedef struct IResCCD {
  int32_t (*list)(uint32_t session, uint32_t kind, IResCCDRecord* record, uint32_t* deviceError);
} IResCCD;
ORV_ABI_SIZE(IResCCD, 1 * sizeof(void*));

/* Because cancel needs no lock, one thread can call it while another holds the lock and waits in
   read. The guarantee on unsubscribe makes its return the point from which the sink's context may
   be released. */
typedef struct IEventNotify {
  int32_t (*info)(uint32_t session, OrvEventsInfo* info, uint32_t* deviceError);
  /* any thread, without a lock */
  int32_t (*cancel)(uint32_t session, uint32_t mode, uint32_t* deviceError);
  int32_t (*subscribe)(uint32_t session, const OrvEventSink* sink, uint32_t mask,
                       uint32_t* deviceError);
  /* no callback of the session runs once it has returned */
  int32_t (*unsubscribe)(uint32_t session, uint32_t mask, uint32_t* deviceError);
} IEventNotify;
ORV_ABI_SIZE(IEventNotify, 4 * sizeof(void*));

/* Selecting is apart from ITemplates, entry 30 against 26, so a bundle may describe templates
   without letting the caller choose one. */
typedef struct ITemplateSelect {
  int32_t (*select)(uint32_t session, uint32_t index, uint32_t* deviceError);
} ITemplateSelect;
ORV_ABI_SIZE(ITemplateSelect, 1 * sizeof(void*));

/* The record is over 2 KB and belongs to the caller. The kind is a T_RES_ value, and each kind
   needs a call of its own. */
typedef struct IResolution {
  int32_t (*list)(uint32_t session, uint32_t kind, IResolutionRecord* record,
                  uint32_t* deviceError);
} IResolution;
ORV_ABI_SIZE(IResolution, 1 * sizeof(void*));

/* ---- The table ---------------------------------------------------------- */

/* The caller writes version and entryCount and zeroes the entries;
 * OpenMacZorla fills the entries it has.  A null entry is an absent feature;
 * a null `scanner` means no table. */
typedef struct OrvInterfaceTable {
  /* Together with entryCount this makes 8 bytes, so the first pointer is aligned without padding.
     Both are set before the call, because OpenMacZorla checks them before it fills any entry. */
  uint32_t version;
  uint32_t entryCount;
  const IScanner* scanner; /* 0 */
  /* A reserved name in this table carries the entry index, not a byte offset as in the records.
     The slot must stay, or each later interface would move down by one. */
  const void* reserved1;
  const void* reserved2;
  const IFeeder* feeder;             /* 3 */
  const IAdapter* adapter;           /* 4 */
  const IAdapterLamp* adapterLamp;   /* 5 */
  const INVRAMBlock* nvramBlock;     /* 6 */
  const INVRAMWrapper* nvramWrapper; /* 7 */
  const IFrontPanel* frontPanel;     /* 8 */
  const void* reserved9;
  const void* reserved10;
  const ILampTimeout* lampTimeout; /* 11 */
  const IColorMatrix* colorMatrix; /* 12 */
  const void* reserved13;
  const IProperties* properties;   /* 14 */
  const IConvolution* convolution; /* 15 */
  const IDither* dither;           /* 16 */
  const void* reserved17;
  const ICompression* compression; /* 18 */
  const void* reserved19;
  const IDuplex* duplex;             /* 20 */
  const IFeederDetail* feederDetail; /* 21 */
  const INetwork* network;           /* 22 */
  const void* reserved23;
  const void* reserved24;
  const IDeviceProfile* deviceProfile; /* 25 */
  const ITemplates* templates;         /* 26 */
  const void* reserved27;
  const IResCCD* resCCD;                 /* 28 */
  const IEventNotify* eventNotify;       /* 29 */
  const ITemplateSelect* templateSelect; /* 30 */
  const void* reserved31;
  const void* reserved32;
  const IResolution* resolution; /* 33 */
  /* Entries 34 to 59. If one is given a type, the array has to shrink and be renamed so that the
     total stays at 60. */
  const void* reserved34[26];
} OrvInterfaceTable;
/* Comes to 8 + 60 * 8 = 488 bytes. */
ORV_ABI_SIZE(OrvInterfaceTable, 8 + ORV_INTERFACE_ENTRY_COUNT * 8);
ORV_ABI_FIELD(OrvInterfaceTable, version, 0);
ORV_ABI_FIELD(OrvInterfaceTable, entryCount, 4);
/* The offsets are written as 8 + index * 8 so that the entry number can be read off and compared
   with the comment beside the field; deviceProfile, entry 25, lies at 208. */
ORV_ABI_FIELD(OrvInterfaceTable, scanner, 8 + 0 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved1, 8 + 1 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved2, 8 + 2 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, feeder, 8 + 3 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, adapter, 8 + 4 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, adapterLamp, 8 + 5 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, nvramBlock, 8 + 6 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, nvramWrapper, 8 + 7 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, frontPanel, 8 + 8 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved9, 8 + 9 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved10, 8 + 10 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, lampTimeout, 8 + 11 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, colorMatrix, 8 + 12 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved13, 8 + 13 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, properties, 8 + 14 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, convolution, 8 + 15 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, dither, 8 + 16 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved17, 8 + 17 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, compression, 8 + 18 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved19, 8 + 19 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, duplex, 8 + 20 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, feederDetail, 8 + 21 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, network, 8 + 22 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved23, 8 + 23 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved24, 8 + 24 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, deviceProfile, 8 + 25 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, templates, 8 + 26 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved27, 8 + 27 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, resCCD, 8 + 28 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, eventNotify, 8 + 29 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, templateSelect, 8 + 30 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved31, 8 + 31 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, reserved32, 8 + 32 * 8);
ORV_ABI_FIELD(OrvInterfaceTable, resolution, 8 + 33 * 8);
/* Starts at 8 + 34 * 8 = 280, and its 26 pointers of 8 bytes end at 488, the size of the table. */
ORV_ABI_FIELD(OrvInterfaceTable, reserved34, 8 + 34 * 8);

/* ---- Exports ------------------------------------------------------------- */

/* Driver bundles: SetProductID (optional) before OpenMacZorla. */
void SetProductID(uint16_t productId);
/* Fills the entries; a table of another major version, or whose entryCount
 * is not 60, gets no entries and ORV_ABI_WRONG_VERSION. */
int32_t OpenMacZorla(OrvInterfaceTable* table);
/* Ends every session and invalidates the table's interfaces. */
int32_t CloseMacZorla(void);
/* The scanner-access bundle: non-zero when a device of the product id is on
 * the bus. */
int32_t orvUSBFindScanner(uint16_t productId);
/* The all-in-one finder: 1 and the record filled when an all-in-one device
 * with a scanner is found, else 0. */
uint8_t GetAiOZorlaDevice(DeviceID* device);

/* These types are for calling the exports through pointers looked up by name. The compiler cannot
   check such a pointer against the real function, so each type must be changed together with its
   prototype. SetProductID is optional, so its pointer may be null and must be tested before the
   call. */
typedef void (*SetProductIDProc)(uint16_t productId);
/* A negative result is a failure, so a test for non-zero would be wrong here, unlike with the two
   finder functions. */
typedef int32_t (*OpenMacZorlaProc)(OrvInterfaceTable* table);
/* Interface pointers copied out of the table must be dropped once this has been called, because
   they become invalid with it. */
typedef int32_t (*CloseMacZorlaProc)(void);
/* Non-zero means found, the reverse of the usual C habit of returning 0 for success. */
typedef int32_t (*orvUSBFindScannerProc)(uint16_t productId);
/* Returns a byte that is 1 or 0; the DeviceID may be read only after a 1, since 0 does not promise
   a filled record. */
typedef uint8_t (*GetAiOZorlaDeviceProc)(DeviceID* device);

#ifdef __cplusplus
}
#endif
