#pragma once
// Whether the titles of a nib's controls fit them: each button, check box,
// radio button, static text and box title measured in the font its Qt
// widget shows it in, with DejaVu Sans as the family, against the room the
// control leaves its text (its frame less the style's own insets: a push
// button's bevel and margins, a check box's or radio button's indicator
// and the space after it, a box title's indent on either side). A static
// text two lines high or more is laid out in lines at its width, as it is
// shown.

#include <string>
#include <vector>

namespace orv::appkit {

struct TextMisfit {
  std::string nib;      // the nib's file name
  std::string control;  // its name in the nib, else its class and title
  std::string text;
  double width = 0, height = 0;          // the text's
  double roomWidth = 0, roomHeight = 0;  // what the control leaves it
  // "NIB: CONTROL: "TEXT" needs W x H, has W x H".
  std::string Describe() const;
};

struct TextFitResult {
  std::string error;  // empty: the nib was read and measured
  std::vector<TextMisfit> misfits;
};

// Measures every titled control of the nib at `path`, in windows, panels,
// drawers, boxes, scroll views' documents and tab views' tabs. Needs the Qt
// backend's application (CurrentBackend() on Qt); an error otherwise, and
// for a file that is not a nib's property list.
TextFitResult CheckNibTextFits(const std::string& path);

}  // namespace orv::appkit
