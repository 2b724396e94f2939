#pragma once
// Events and cursors. A view hears the mouse and the keyboard through its
// event members (NSView.h): a press, drags and the release go to the view
// pressed; moves to the view under the pointer while its window accepts
// them; entering and leaving to a view with a tracking rectangle; keys to
// the window's first responder, passed to the superview when a view does
// not take them. Locations are in the window's coordinates, y up from
// the bottom of its content. The seven cursors are the preview's.

#include <string>

#include "platform/appkit/NSGeometry.h"

enum NSEventType : int {
  NSLeftMouseDown = 1,
  NSLeftMouseUp = 2,
  NSMouseMoved = 5,
  NSLeftMouseDragged = 6,
  NSMouseEntered = 8,
  NSMouseExited = 9,
  NSKeyDown = 10,
};

// The arrow keys' characters (charactersIgnoringModifiers), as UTF-8.
inline constexpr char32_t NSLeftArrowFunctionKey = 0xF702;
inline constexpr char32_t NSRightArrowFunctionKey = 0xF703;

class NSEvent {
 public:
  NSEvent(NSEventType type, NSPoint locationInWindow, std::string characters = {})
      : fType(type), fLocation(locationInWindow), fCharacters(std::move(characters)) {}
  NSEventType Type() const { return fType; }
  NSPoint LocationInWindow() const { return fLocation; }
  // The key's characters, UTF-8 (an arrow key: its function-key character).
  const std::string& CharactersIgnoringModifiers() const { return fCharacters; }
  // The first character of the key's, 0 for none.
  char32_t FirstCharacter() const;
  // The number of the tracking rectangle entered or left.
  int TrackingNumber() const { return fTracking; }
  void SetTrackingNumber(int number) { fTracking = number; }

 private:
  NSEventType fType;
  NSPoint fLocation;
  std::string fCharacters;
  int fTracking = 0;
};

// UTF-8 of one character.
std::string NSCharacterString(char32_t c);

class NSCursor {
 public:
  static const NSCursor& ArrowCursor();
  static const NSCursor& CrosshairCursor();
  static const NSCursor& ResizeUpDownCursor();
  static const NSCursor& ResizeLeftRightCursor();
  static const NSCursor& OpenHandCursor();
  static const NSCursor& ClosedHandCursor();
  static const NSCursor& PointingHandCursor();
  // The cursor shown from now on (the backend shows it).
  void Set() const;
  static const NSCursor& CurrentCursor();
  const std::string& Name() const { return fName; }

 private:
  explicit NSCursor(std::string name) : fName(std::move(name)) {}
  std::string fName;
};
