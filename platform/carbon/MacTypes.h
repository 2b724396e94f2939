#pragma once
// The basic Carbon types the scanner's code is written with. The sized
// integers and Boolean are those of the Core Foundation layer.

#include "platform/cf/CFBase.h"

#include <cstdint>

typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef char* Ptr;
typedef long Size;

// A 64-bit count as two 32-bit halves, low half first (the Intel order).
struct UnsignedWide {
  UInt32 lo;
  UInt32 hi;
};

// A QuickDraw point: vertical first.
struct Point {
  SInt16 v;
  SInt16 h;
};

enum : OSErr {
  noErr = 0,
  paramErr = -50,
  memFullErr = -108,
};
