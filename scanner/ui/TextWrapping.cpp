// Titles wrapped as the first measured button lays them out.
#include "scanner/ui/TextWrapping.h"

#include <cstdint>

#include "platform/appkit/NSTextLayout.h"
#include "platform/appkit/NSView.h"

const SharedTextView& SharedTextViewForCell(const std::shared_ptr<NSView>& cell) {
  static const SharedTextView view{cell->Bounds().size.width - 20, cell};
  return view;
}

std::string StringWrappedForCell(const std::string& text, const std::shared_ptr<NSView>& cell) {
  const SharedTextView& view = SharedTextViewForCell(cell);
  std::string wrapped;
  for (const std::string& line : orv::appkit::LaidOutLines(text, view.width, *view.fontOf)) {
    if (!wrapped.empty()) wrapped += '\n';
    wrapped += line;
  }
  return wrapped;
}

std::string Utf8Prefix(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // The first character left out starts at `bytes` unless that byte
  // continues the one before.
  std::size_t end = bytes;
  while (end > 0 && (std::uint8_t(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}
