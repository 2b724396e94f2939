#pragma once
// The text form of status values, for status channels that carry each key
// as one line of text (KEY=VALUE, docs/device-status.md): how the text of
// each ZMF status key becomes its typed value (docs/status-keys.md).
//
//   string keys                  the text as it is
//   integer keys                 a decimal number
//   boolean keys                 "true" or "false" ("reserve-mode-supported",
//                                "duplexer-present")
//   tag lists                    tags separated by blanks
//   "pens-error", "supplies-error"   the state tag, then the colour tags
//   "supplies-configuration"     one "<pen>[:<drop volume>]" per pen, blank-separated
//   "drop-volumes"               decimal numbers separated by blanks
//   "mediasource-info"           one "<type>[:<present>]" per media source,
//                                blank-separated ("1:true 2:false")
//
// A text that does not have its key's form gives no value.

#include "platform/cf/CFBase.h"
#include "platform/orvutils/AOrvString.h"

// The typed value of `text` for `key` (the caller releases it), or null.
// Keys of no known type keep their text.
CFTypeRef CreateStatusValueFromText(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                                    CFStringRef text);
