#pragma once
// Laid-out lines: where a text wraps within a width in a view's font, as a
// text view of that width lays it out (no line-fragment padding). Qt:
// QTextLayout in the view's widget's font (the application's font before
// the view shows), broken at word boundaries or, for a word wider than
// the line, anywhere; each line keeps the spaces it ends with. The
// recording backend: seven points a character. A newline starts a new
// line and is in none. Line spacing moves lines apart, never where they
// break, so it is not asked for. Main thread only.

#include <string>
#include <vector>

class NSView;

namespace orv::appkit {

// The lines, in order; none for an empty text.
std::vector<std::string> LaidOutLines(const std::string& text, double width, NSView& fontOf);

}  // namespace orv::appkit
