#pragma once
// Wrapping a title into the lines a button shows it in (the advice panel's
// multi-line buttons). One measuring view serves the process: it takes
// the width, less 20, and the font of the first button measured, and
// keeps them for every later one. Main thread only.

#include <cstddef>
#include <memory>
#include <string>

class NSView;

// The measuring view: the first button's width less 20 and its font.
struct SharedTextView {
  double width = 0;
  std::shared_ptr<NSView> fontOf;
};
const SharedTextView& SharedTextViewForCell(const std::shared_ptr<NSView>& cell);

// The text with a line break where each laid-out line ends.
std::string StringWrappedForCell(const std::string& text, const std::shared_ptr<NSView>& cell);

// The longest start of the UTF-8 text within the given bytes that cuts
// no character in two.
std::string Utf8Prefix(const std::string& text, std::size_t bytes);
