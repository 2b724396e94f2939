#pragma once
// The TWAIN data source's entry (docs/twain-bridge.md, "The data source's
// side"): what the bundle exports and what it calls in its host.

#include "platform/twain/Twain.h"

// The source manager's entry, found in the host at call time.
typedef TW_UINT16 (*DSMENTRYPROC)(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG,
                                  TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);

extern "C" {
// The one entry of the data source. Never throws.
TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                   TW_MEMREF pData);
}
