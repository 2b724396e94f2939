// Events' characters and the cursors.
#include "platform/appkit/NSEvent.h"

#include "platform/appkit/Backend.h"

char32_t NSEvent::FirstCharacter() const {
  const auto* s = reinterpret_cast<const unsigned char*>(fCharacters.data());
  const std::size_t n = fCharacters.size();
  if (n == 0) return 0;
  if (s[0] < 0x80) return s[0];
  // The lead byte tells how many bytes follow; a continuation byte in first place gives -1 and so
  // the answer 0. For EF 9C 82, extra is 2, the mask 0x3F >> 2 keeps 0xF, and the two following
  // bytes add six bits each: 0xF702, the left arrow.
  const int extra = s[0] >= 0xF0 ? 3 : s[0] >= 0xE0 ? 2 : s[0] >= 0xC0 ? 1 : -1;
  if (extra < 0 || n < std::size_t(extra) + 1) return 0;
  char32_t c = s[0] & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i] & 0x3F);
  }
  return c;
}

// The reverse of FirstCharacter. Character 0 gives a string of one zero byte, not an empty one.
std::string NSCharacterString(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

namespace {
const NSCursor* gCurrentCursor = nullptr;
}  // namespace

// Each cursor is made on first use and never deleted, so the address kept in gCurrentCursor stays
// valid.
#define ORV_CURSOR(Member, name)                   \
  const NSCursor& NSCursor::Member() {             \
    static const NSCursor* c = new NSCursor(name); \
    return *c;                                     \
  }
ORV_CURSOR(ArrowCursor, "arrow")
ORV_CURSOR(CrosshairCursor, "crosshair")
ORV_CURSOR(ResizeUpDownCursor, "resize up-down")
ORV_CURSOR(ResizeLeftRightCursor, "resize left-right")
ORV_CURSOR(OpenHandCursor, "open hand")
ORV_CURSOR(ClosedHandCursor, "closed hand")
ORV_CURSOR(PointingHandCursor, "pointing hand")
#undef ORV_CURSOR

void NSCursor::Set() const {
  // Recorded before the backend is told, and even without one, so CurrentCursor already answers
  // the new cursor during CursorChanged.
  gCurrentCursor = this;
  if (orv::appkit::HasBackend()) orv::appkit::CurrentBackend().CursorChanged(*this);
}

const NSCursor& NSCursor::CurrentCursor() {
  return gCurrentCursor != nullptr ? *gCurrentCursor : ArrowCursor();
}
