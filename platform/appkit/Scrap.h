#pragma once
// The clipboard, as the Carbon Scrap Manager the scan application writes
// it with: the current scrap cleared, then flavours put on it. Each
// flavour goes to the desktop's clipboard under a MIME type: 'PICT' (the
// engine's picture, a PNG file's bytes) as image/png, 'TEXT' as
// text/plain. Qt: QClipboard's data; the recording backend keeps it and
// journals "clipboard MIME N bytes". Main thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/carbon/MacTypes.h"

typedef struct OpaqueScrapRef* ScrapRef;
typedef FourCharCode ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;

enum : ScrapFlavorType {
  kScrapFlavorTypePicture = 0x50494354,  // 'PICT'
  kScrapFlavorTypeText = 0x54455854,     // 'TEXT'
};
enum : ScrapFlavorFlags { kScrapFlavorMaskNone = 0 };
enum : OSStatus {
  noScrapErr = -100,              // a scrap that is not the current one
  scrapFlavorNotFoundErr = -102,  // a flavour not on it, or none this clipboard takes
};

// Empties the desktop's clipboard; the scrap got before it stops being the
// current one.
OSStatus ClearCurrentScrap();
OSStatus GetCurrentScrap(ScrapRef* scrap);
// Puts `size` bytes as the flavour: paramErr for a negative size or null
// bytes with a size; scrapFlavorNotFoundErr for a flavour other than 'PICT'
// and 'TEXT'; noScrapErr for a scrap no longer current. Flavours put
// before stay.
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, Size size,
                        const void* data);
// The size and bytes of a flavour on the clipboard (scrapFlavorNotFoundErr
// when not there); *size is the buffer's size in and the bytes' out.
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size);
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* destination);

namespace orv::appkit {

// The MIME type a flavour goes to the clipboard as ("" none).
std::string MimeTypeOfFlavor(ScrapFlavorType type);

}  // namespace orv::appkit
