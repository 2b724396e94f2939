#pragma once
// Whether the titles of a nib's controls fit them: each button, check box,
// radio button, static text, box title and pop-up item measured in the font its Qt
// widget shows it in, with DejaVu Sans as the family, against the room the
// control leaves its text (its frame less the style's own insets: a push
// button's bevel and margins, a check box's or radio button's indicator
// and the space after it, a box title's indent on either side, a pop-up's
// arrow and margins, against which each of its items is measured). A static
// text two lines high or more is laid out in lines at its width, as it is
// shown.

#include <string>
#include <vector>

class NSView;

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

// The same of the views shown now below `root` (not hidden), with what
// they show now: a static text's string as the window last wrote it, a
// pop-up's item titles, a button's title; each misfit's `nib` is `where`.
// A control drawing its own face is left to its drawing. Nothing without
// the Qt backend's application.
std::vector<TextMisfit> CheckViewTextFits(NSView& root, const std::string& where);

}  // namespace orv::appkit
