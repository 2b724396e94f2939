#pragma once
// The TWAIN names this suite speaks: the published TWAIN 1.8 types,
// constants and structures (with the Macintosh triplet DAT_SETUPFILEXFER2),
// written for this project from the standard's published names and values.
//
// The structures are in the host's natural layout, as a TWAIN application
// and data source pass them to each other in one process: pointers and
// handles are the host's. Between processes they travel only in their wire
// form (TwainWire.h, docs/twain-bridge.md), field by field. Structures
// without a pointer have the very layout of the 32-bit wire; the
// static_asserts below hold both to it.

#include "platform/carbon/MacMemory.h"

#include <cstddef>
#include <cstdint>

typedef std::int8_t TW_INT8;
typedef std::int16_t TW_INT16;
typedef std::int32_t TW_INT32;
typedef std::uint8_t TW_UINT8;
typedef std::uint16_t TW_UINT16;
typedef std::uint32_t TW_UINT32;
typedef std::uint16_t TW_BOOL;
typedef char TW_STR32[34];
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];
typedef void* TW_MEMREF;
typedef Handle TW_HANDLE;

// Booleans.
inline constexpr TW_BOOL TWAIN_FALSE = 0;
inline constexpr TW_BOOL TWAIN_TRUE = 1;

// Protocol version of this suite.
inline constexpr TW_UINT16 TWON_PROTOCOLMAJOR = 1;
inline constexpr TW_UINT16 TWON_PROTOCOLMINOR = 8;

// Container types.
inline constexpr TW_UINT16 TWON_ARRAY = 3;
inline constexpr TW_UINT16 TWON_ENUMERATION = 4;
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
inline constexpr TW_UINT16 TWON_RANGE = 6;
inline constexpr TW_UINT16 TWON_ICONID = 962;
inline constexpr TW_UINT16 TWON_DSMID = 461;
inline constexpr TW_UINT16 TWON_DSMCODEID = 63;
inline constexpr TW_UINT8 TWON_DONTCARE8 = 0xff;
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xffff;
inline constexpr TW_UINT32 TWON_DONTCARE32 = 0xffffffff;

// Memory flags.
inline constexpr TW_UINT32 TWMF_APPOWNS = 0x1;
inline constexpr TW_UINT32 TWMF_DSMOWNS = 0x2;
inline constexpr TW_UINT32 TWMF_DSOWNS = 0x4;
inline constexpr TW_UINT32 TWMF_POINTER = 0x8;
inline constexpr TW_UINT32 TWMF_HANDLE = 0x10;

// Palette types.
inline constexpr TW_UINT16 TWPA_RGB = 0;
inline constexpr TW_UINT16 TWPA_GRAY = 1;
inline constexpr TW_UINT16 TWPA_CMY = 2;

// Item types.
inline constexpr TW_UINT16 TWTY_INT8 = 0x0000;
inline constexpr TW_UINT16 TWTY_INT16 = 0x0001;
inline constexpr TW_UINT16 TWTY_INT32 = 0x0002;
inline constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
inline constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
inline constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
inline constexpr TW_UINT16 TWTY_BOOL = 0x0006;
inline constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
inline constexpr TW_UINT16 TWTY_FRAME = 0x0008;
inline constexpr TW_UINT16 TWTY_STR32 = 0x0009;
inline constexpr TW_UINT16 TWTY_STR64 = 0x000a;
inline constexpr TW_UINT16 TWTY_STR128 = 0x000b;
inline constexpr TW_UINT16 TWTY_STR255 = 0x000c;

// Bit order, compression, pixel flavour, planar/chunky.
inline constexpr TW_UINT16 TWBO_LSBFIRST = 0;
inline constexpr TW_UINT16 TWBO_MSBFIRST = 1;
inline constexpr TW_UINT16 TWCP_NONE = 0;
inline constexpr TW_UINT16 TWCP_PACKBITS = 1;
inline constexpr TW_UINT16 TWCP_GROUP31D = 2;
inline constexpr TW_UINT16 TWCP_GROUP31DEOL = 3;
inline constexpr TW_UINT16 TWCP_GROUP32D = 4;
inline constexpr TW_UINT16 TWCP_GROUP4 = 5;
inline constexpr TW_UINT16 TWCP_JPEG = 6;
inline constexpr TW_UINT16 TWCP_LZW = 7;
inline constexpr TW_UINT16 TWCP_JBIG = 8;
inline constexpr TW_UINT16 TWCP_PNG = 9;
inline constexpr TW_UINT16 TWCP_RLE4 = 10;
inline constexpr TW_UINT16 TWCP_RLE8 = 11;
inline constexpr TW_UINT16 TWCP_BITFIELDS = 12;
inline constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
inline constexpr TW_UINT16 TWPF_VANILLA = 1;
inline constexpr TW_UINT16 TWPC_CHUNKY = 0;
inline constexpr TW_UINT16 TWPC_PLANAR = 1;

// File formats.
inline constexpr TW_UINT16 TWFF_TIFF = 0;
inline constexpr TW_UINT16 TWFF_PICT = 1;
inline constexpr TW_UINT16 TWFF_BMP = 2;
inline constexpr TW_UINT16 TWFF_XBM = 3;
inline constexpr TW_UINT16 TWFF_JFIF = 4;
inline constexpr TW_UINT16 TWFF_FPX = 5;
inline constexpr TW_UINT16 TWFF_TIFFMULTI = 6;
inline constexpr TW_UINT16 TWFF_PNG = 7;
inline constexpr TW_UINT16 TWFF_SPIFF = 8;
inline constexpr TW_UINT16 TWFF_EXIF = 9;

// Pixel types.
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;
inline constexpr TW_UINT16 TWPT_PALETTE = 3;
inline constexpr TW_UINT16 TWPT_CMY = 4;
inline constexpr TW_UINT16 TWPT_CMYK = 5;
inline constexpr TW_UINT16 TWPT_YUV = 6;
inline constexpr TW_UINT16 TWPT_YUVK = 7;
inline constexpr TW_UINT16 TWPT_CIEXYZ = 8;

// Units.
inline constexpr TW_UINT16 TWUN_INCHES = 0;
inline constexpr TW_UINT16 TWUN_CENTIMETERS = 1;
inline constexpr TW_UINT16 TWUN_PICAS = 2;
inline constexpr TW_UINT16 TWUN_POINTS = 3;
inline constexpr TW_UINT16 TWUN_TWIPS = 4;
inline constexpr TW_UINT16 TWUN_PIXELS = 5;

// Transfer mechanisms.
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWSX_FILE = 1;
inline constexpr TW_UINT16 TWSX_MEMORY = 2;
inline constexpr TW_UINT16 TWSX_FILE2 = 3;

// Country and language of an identity (the two this suite uses).
inline constexpr TW_UINT16 TWCY_USA = 1;
inline constexpr TW_UINT16 TWLG_USA = 13;

// The data groups, data argument types, messages, return codes and
// condition codes are each one list of X(name, value): the constants are
// made from the lists after the condition codes, and their names
// (TwainNames.h) from the same lists, so that no code goes without its
// name.

// Data groups.
#define ORV_TWAIN_DATA_GROUPS(X) \
  X(DG_CONTROL, 0x0001)          \
  X(DG_IMAGE, 0x0002)            \
  X(DG_AUDIO, 0x0004)

// Data argument types.
#define ORV_TWAIN_DATA_TYPES(X)  \
  X(DAT_NULL, 0x0000)            \
  X(DAT_CUSTOMBASE, 0x8000)      \
  X(DAT_CAPABILITY, 0x0001)      \
  X(DAT_EVENT, 0x0002)           \
  X(DAT_IDENTITY, 0x0003)        \
  X(DAT_PARENT, 0x0004)          \
  X(DAT_PENDINGXFERS, 0x0005)    \
  X(DAT_SETUPMEMXFER, 0x0006)    \
  X(DAT_SETUPFILEXFER, 0x0007)   \
  X(DAT_STATUS, 0x0008)          \
  X(DAT_USERINTERFACE, 0x0009)   \
  X(DAT_XFERGROUP, 0x000a)       \
  X(DAT_TWUNKIDENTITY, 0x000b)   \
  X(DAT_CUSTOMDSDATA, 0x000c)    \
  X(DAT_DEVICEEVENT, 0x000d)     \
  X(DAT_FILESYSTEM, 0x000e)      \
  X(DAT_PASSTHRU, 0x000f)        \
  X(DAT_CALLBACK, 0x0010)        \
  X(DAT_IMAGEINFO, 0x0101)       \
  X(DAT_IMAGELAYOUT, 0x0102)     \
  X(DAT_IMAGEMEMXFER, 0x0103)    \
  X(DAT_IMAGENATIVEXFER, 0x0104) \
  X(DAT_IMAGEFILEXFER, 0x0105)   \
  X(DAT_CIECOLOR, 0x0106)        \
  X(DAT_GRAYRESPONSE, 0x0107)    \
  X(DAT_RGBRESPONSE, 0x0108)     \
  X(DAT_JPEGCOMPRESSION, 0x0109) \
  X(DAT_PALETTE8, 0x010a)        \
  X(DAT_EXTIMAGEINFO, 0x010b)    \
  X(DAT_SETUPFILEXFER2, 0x0301)

// Messages.
#define ORV_TWAIN_MESSAGES(X)      \
  X(MSG_NULL, 0x0000)              \
  X(MSG_CUSTOMBASE, 0x8000)        \
  X(MSG_GET, 0x0001)               \
  X(MSG_GETCURRENT, 0x0002)        \
  X(MSG_GETDEFAULT, 0x0003)        \
  X(MSG_GETFIRST, 0x0004)          \
  X(MSG_GETNEXT, 0x0005)           \
  X(MSG_SET, 0x0006)               \
  X(MSG_RESET, 0x0007)             \
  X(MSG_QUERYSUPPORT, 0x0008)      \
  X(MSG_XFERREADY, 0x0101)         \
  X(MSG_CLOSEDSREQ, 0x0102)        \
  X(MSG_CLOSEDSOK, 0x0103)         \
  X(MSG_DEVICEEVENT, 0x0104)       \
  X(MSG_CHECKSTATUS, 0x0201)       \
  X(MSG_OPENDSM, 0x0301)           \
  X(MSG_CLOSEDSM, 0x0302)          \
  X(MSG_OPENDS, 0x0401)            \
  X(MSG_CLOSEDS, 0x0402)           \
  X(MSG_USERSELECT, 0x0403)        \
  X(MSG_DISABLEDS, 0x0501)         \
  X(MSG_ENABLEDS, 0x0502)          \
  X(MSG_ENABLEDSUIONLY, 0x0503)    \
  X(MSG_PROCESSEVENT, 0x0601)      \
  X(MSG_ENDXFER, 0x0701)           \
  X(MSG_PASSTHRU, 0x0901)          \
  X(MSG_REGISTER_CALLBACK, 0x0902) \
  X(MSG_INVOKE_CALLBACK, 0x0903)

// Capabilities.
inline constexpr TW_UINT16 CAP_CUSTOMBASE = 0x8000;
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
inline constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
inline constexpr TW_UINT16 ICAP_UNITS = 0x0102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
inline constexpr TW_UINT16 CAP_AUTHOR = 0x1000;
inline constexpr TW_UINT16 CAP_CAPTION = 0x1001;
inline constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
inline constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
inline constexpr TW_UINT16 CAP_TIMEDATE = 0x1004;
inline constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
inline constexpr TW_UINT16 CAP_EXTENDEDCAPS = 0x1006;
inline constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
inline constexpr TW_UINT16 CAP_CLEARPAGE = 0x1008;
inline constexpr TW_UINT16 CAP_FEEDPAGE = 0x1009;
inline constexpr TW_UINT16 CAP_REWINDPAGE = 0x100a;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100b;
inline constexpr TW_UINT16 CAP_SUPPORTEDCAPSEXT = 0x100c;
inline constexpr TW_UINT16 CAP_PAPERDETECTABLE = 0x100d;
inline constexpr TW_UINT16 CAP_UICONTROLLABLE = 0x100e;
inline constexpr TW_UINT16 CAP_DEVICEONLINE = 0x100f;
inline constexpr TW_UINT16 CAP_AUTOSCAN = 0x1010;
inline constexpr TW_UINT16 CAP_THUMBNAILSENABLED = 0x1011;
inline constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
inline constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
inline constexpr TW_UINT16 CAP_ENABLEDSUIONLY = 0x1014;
inline constexpr TW_UINT16 CAP_CUSTOMDSDATA = 0x1015;
inline constexpr TW_UINT16 CAP_ENDORSER = 0x1016;
inline constexpr TW_UINT16 CAP_JOBCONTROL = 0x1017;
inline constexpr TW_UINT16 ICAP_AUTOBRIGHT = 0x1100;
inline constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
inline constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
inline constexpr TW_UINT16 ICAP_CUSTHALFTONE = 0x1104;
inline constexpr TW_UINT16 ICAP_EXPOSURETIME = 0x1105;
inline constexpr TW_UINT16 ICAP_FILTER = 0x1106;
inline constexpr TW_UINT16 ICAP_FLASHUSED = 0x1107;
inline constexpr TW_UINT16 ICAP_GAMMA = 0x1108;
inline constexpr TW_UINT16 ICAP_HALFTONES = 0x1109;
inline constexpr TW_UINT16 ICAP_HIGHLIGHT = 0x110a;
inline constexpr TW_UINT16 ICAP_IMAGEFILEFORMAT = 0x110c;
inline constexpr TW_UINT16 ICAP_LAMPSTATE = 0x110d;
inline constexpr TW_UINT16 ICAP_LIGHTSOURCE = 0x110e;
inline constexpr TW_UINT16 ICAP_ORIENTATION = 0x1110;
inline constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
inline constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
inline constexpr TW_UINT16 ICAP_SHADOW = 0x1113;
inline constexpr TW_UINT16 ICAP_FRAMES = 0x1114;
inline constexpr TW_UINT16 ICAP_XNATIVERESOLUTION = 0x1116;
inline constexpr TW_UINT16 ICAP_YNATIVERESOLUTION = 0x1117;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_MAXFRAMES = 0x111a;
inline constexpr TW_UINT16 ICAP_TILES = 0x111b;
inline constexpr TW_UINT16 ICAP_BITORDER = 0x111c;
inline constexpr TW_UINT16 ICAP_CCITTKFACTOR = 0x111d;
inline constexpr TW_UINT16 ICAP_LIGHTPATH = 0x111e;
inline constexpr TW_UINT16 ICAP_PIXELFLAVOR = 0x111f;
inline constexpr TW_UINT16 ICAP_PLANARCHUNKY = 0x1120;
inline constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
inline constexpr TW_UINT16 ICAP_SUPPORTEDSIZES = 0x1122;
inline constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
inline constexpr TW_UINT16 ICAP_XSCALING = 0x1124;
inline constexpr TW_UINT16 ICAP_YSCALING = 0x1125;
inline constexpr TW_UINT16 ICAP_BITORDERCODES = 0x1126;
inline constexpr TW_UINT16 ICAP_PIXELFLAVORCODES = 0x1127;
inline constexpr TW_UINT16 ICAP_JPEGPIXELTYPE = 0x1128;
inline constexpr TW_UINT16 ICAP_TIMEFILL = 0x112a;
inline constexpr TW_UINT16 ICAP_BITDEPTH = 0x112b;
inline constexpr TW_UINT16 ICAP_BITDEPTHREDUCTION = 0x112c;

// Return codes.
#define ORV_TWAIN_RETURN_CODES(X) \
  X(TWRC_SUCCESS, 0)              \
  X(TWRC_FAILURE, 1)              \
  X(TWRC_CHECKSTATUS, 2)          \
  X(TWRC_CANCEL, 3)               \
  X(TWRC_DSEVENT, 4)              \
  X(TWRC_NOTDSEVENT, 5)           \
  X(TWRC_XFERDONE, 6)             \
  X(TWRC_ENDOFLIST, 7)            \
  X(TWRC_INFONOTSUPPORTED, 8)     \
  X(TWRC_DATANOTAVAILABLE, 9)

// Condition codes.
#define ORV_TWAIN_CONDITION_CODES(X) \
  X(TWCC_SUCCESS, 0)                 \
  X(TWCC_BUMMER, 1)                  \
  X(TWCC_LOWMEMORY, 2)               \
  X(TWCC_NODS, 3)                    \
  X(TWCC_MAXCONNECTIONS, 4)          \
  X(TWCC_OPERATIONERROR, 5)          \
  X(TWCC_BADCAP, 6)                  \
  X(TWCC_BADPROTOCOL, 9)             \
  X(TWCC_BADVALUE, 10)               \
  X(TWCC_SEQERROR, 11)               \
  X(TWCC_BADDEST, 12)                \
  X(TWCC_CAPUNSUPPORTED, 13)         \
  X(TWCC_CAPBADOPERATION, 14)        \
  X(TWCC_CAPSEQERROR, 15)

#define ORV_TWAIN_GROUP(name, value) inline constexpr TW_UINT32 name = value;
#define ORV_TWAIN_CODE(name, value) inline constexpr TW_UINT16 name = value;
ORV_TWAIN_DATA_GROUPS(ORV_TWAIN_GROUP)
ORV_TWAIN_DATA_TYPES(ORV_TWAIN_CODE)
ORV_TWAIN_MESSAGES(ORV_TWAIN_CODE)
ORV_TWAIN_RETURN_CODES(ORV_TWAIN_CODE)
ORV_TWAIN_CONDITION_CODES(ORV_TWAIN_CODE)
#undef ORV_TWAIN_GROUP
#undef ORV_TWAIN_CODE

struct TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};

struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};

struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};

struct TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};

struct TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};

struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];
};

struct TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

struct TW_EVENT {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
};

struct TW_PENDINGXFERS {
  TW_UINT16 Count;
  union {
    TW_UINT32 EOJ;
    TW_UINT32 Reserved;
  };
};

struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

// The Macintosh form: a Pascal file name.
struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};

struct TW_SETUPFILEXFER2 {
  TW_MEMREF FileName;
  TW_UINT16 FileNameType;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
  TW_UINT32 parID;
};

struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};

struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT {
  TW_FRAME Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};

// The data of DG_CONTROL / DAT_CALLBACK / MSG_INVOKE_CALLBACK (it never
// crosses the bridge: the data source hands it to its host's entry).
struct TW_CALLBACK {
  TW_MEMREF CallBackProc;
  TW_UINT32 RefCon;
  TW_UINT16 Message;
};

struct TW_MEMORY {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TW_MEMORY Memory;
};

struct TW_ELEMENT8 {
  TW_UINT8 Index;
  TW_UINT8 Channel1;
  TW_UINT8 Channel2;
  TW_UINT8 Channel3;
};

struct TW_PALETTE8 {
  TW_UINT16 NumColors;
  TW_UINT16 PaletteType;
  TW_ELEMENT8 Colors[256];
};

// The structures without pointers are laid out as on the 32-bit wire.
static_assert(sizeof(TW_FIX32) == 4 && offsetof(TW_FIX32, Frac) == 2);
static_assert(sizeof(TW_FRAME) == 16 && offsetof(TW_FRAME, Bottom) == 12);
static_assert(sizeof(TW_VERSION) == 42 && offsetof(TW_VERSION, Info) == 8);
static_assert(sizeof(TW_IDENTITY) == 160 && offsetof(TW_IDENTITY, Version) == 4 &&
              offsetof(TW_IDENTITY, ProtocolMajor) == 46 &&
              offsetof(TW_IDENTITY, ProtocolMinor) == 48 &&
              offsetof(TW_IDENTITY, SupportedGroups) == 52 &&
              offsetof(TW_IDENTITY, Manufacturer) == 56 &&
              offsetof(TW_IDENTITY, ProductFamily) == 90 &&
              offsetof(TW_IDENTITY, ProductName) == 124);
static_assert(sizeof(TW_ONEVALUE) == 8 && offsetof(TW_ONEVALUE, Item) == 4);
static_assert(sizeof(TW_RANGE) == 24 && offsetof(TW_RANGE, CurrentValue) == 20);
static_assert(sizeof(TW_ENUMERATION) == 20 && offsetof(TW_ENUMERATION, ItemList) == 16);
static_assert(sizeof(TW_ARRAY) == 12 && offsetof(TW_ARRAY, ItemList) == 8);
static_assert(sizeof(TW_PENDINGXFERS) == 8 && offsetof(TW_PENDINGXFERS, EOJ) == 4);
static_assert(sizeof(TW_SETUPMEMXFER) == 12);
static_assert(sizeof(TW_SETUPFILEXFER) == 260 && offsetof(TW_SETUPFILEXFER, Format) == 256 &&
              offsetof(TW_SETUPFILEXFER, VRefNum) == 258);
static_assert(sizeof(TW_STATUS) == 4);
static_assert(sizeof(TW_IMAGEINFO) == 44 && offsetof(TW_IMAGEINFO, SamplesPerPixel) == 16 &&
              offsetof(TW_IMAGEINFO, BitsPerSample) == 18 &&
              offsetof(TW_IMAGEINFO, BitsPerPixel) == 34 && offsetof(TW_IMAGEINFO, Planar) == 36 &&
              offsetof(TW_IMAGEINFO, PixelType) == 38 && offsetof(TW_IMAGEINFO, Compression) == 40);
static_assert(sizeof(TW_IMAGELAYOUT) == 28 && offsetof(TW_IMAGELAYOUT, DocumentNumber) == 16 &&
              offsetof(TW_IMAGELAYOUT, FrameNumber) == 24);
static_assert(sizeof(TW_ELEMENT8) == 4 && sizeof(TW_PALETTE8) == 1028 &&
              offsetof(TW_PALETTE8, Colors) == 4);
// Those with a pointer keep the wire's offsets up to their first pointer.
static_assert(offsetof(TW_CAPABILITY, ConType) == 2);
static_assert(offsetof(TW_SETUPFILEXFER2, FileNameType) == sizeof(TW_MEMREF));
static_assert(offsetof(TW_USERINTERFACE, ModalUI) == 2);
static_assert(offsetof(TW_IMAGEMEMXFER, BytesPerRow) == 4 &&
              offsetof(TW_IMAGEMEMXFER, BytesWritten) == 24 && offsetof(TW_MEMORY, Length) == 4);
