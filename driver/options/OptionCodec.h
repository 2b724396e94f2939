#pragma once
// The option text codec: one leaf of a settings tree carried as one CUPS
// option.  The option's name spells the path of keys from the root to the
// leaf with the type of each entity on the way, and its value is the leaf's
// value as text (UTF-8):
//
//   name   := step*  key [ ".." leaf-letter "." rest-ignored ]
//   step   := key ".." container-letter "."
//   key    := any text without ".." (single dots allowed; may be empty)
//   letter := "s" string | "n" number | "b" boolean | "a" array | "d" dictionary
//
// A key that ends the name names a string.  Entries of an array are keyed
// by their decimal index.  A number value made only of "0123456789-+" is a
// 32-bit integer, any other a double; a boolean is true only for "true" in
// any letter case.
//
// Errors are AOrvBadParameterException "Invalid option syntax" (read out of
// order, a letter not followed by ".", a key or value that is not UTF-8
// text) or "Invalid option syntax: unknown entity type".  A value that is
// not valid UTF-8 reads as null: its leaf gets no value.
//
// A name holds at most kOptionPathMaxKeys keys: the tree reads one level of
// nesting per key, and a longer name (outside input) is refused with
// "Invalid option syntax".
//
// Codec objects have no lock; each serves one thread.

#include <cstdio>

#include "driver/options/EntityType.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/CF_auto_ptr.h"

inline constexpr int kOptionPathMaxKeys = 64;

// The reading side; the option tree asks it for keys, types and values.
class IEntityDecoder {
 public:
  // A new string (caller releases): the next key of the name.
  virtual CFStringRef ReadKey() = 0;
  // The type of the entity that the key just read names.
  virtual EntityType ReadEntityType() = 0;
  // The value, as a new object (caller releases), or null when it is not
  // valid UTF-8.
  virtual CFStringRef ReadStringValue() = 0;
  virtual CFNumberRef ReadNumberValue() = 0;
  virtual CFBooleanRef ReadBooleanValue() = 0;
  virtual ~IEntityDecoder() = default;
};

// Reads one option.  It keeps pointers into the caller's name and value,
// which must outlive it; it neither copies nor frees them.
class AOptionDecoder : public IEntityDecoder {
 public:
  AOptionDecoder(const char* name, const char* value);
  AOptionDecoder& Reset(const char* name, const char* value);

  CFStringRef ReadKey() override;
  EntityType ReadEntityType() override;
  CFStringRef ReadStringValue() override;
  CFNumberRef ReadNumberValue() override;
  CFBooleanRef ReadBooleanValue() override;
  virtual EntityType GetEntityTypeDefault();

 private:
  enum class Position { kName, kValue, kDone };

  void RequireName() const;

  const char* fStart;
  const char* fValue;
  const char* fCursor;
  Position fPosition;
  int fKeysRead;
};

// The writing side.
class IEntityEncoder {
 public:
  virtual void WriteKey(CFStringRef key) = 0;
  virtual void WriteEntityType(EntityType type) = 0;
  virtual void WriteStringValue(CFStringRef value) = 0;
  virtual void WriteNumberValue(CFNumberRef value) = 0;
  virtual void WriteBooleanValue(CFBooleanRef value) = 0;
  virtual ~IEntityEncoder() = default;
};

// Writes options as `key[marker]=value`.  A leaf under the root is written
// by WriteKey, WriteEntityType and the value writer of its type.  String
// values are written with a backslash in front of every blank, quote,
// backslash and "{", so that cupsParseOptions reads them back whole.
// Throws AOrvBadParameterException "NULL pointer for key passed", "NULL
// pointer for value passed" or "Invalid option syntax: unknown entity type".
class AOptionEncoder : public IEntityEncoder {
 public:
  void WriteKey(CFStringRef key) override;
  void WriteEntityType(EntityType type) override;
  void WriteStringValue(CFStringRef value) override;
  void WriteNumberValue(CFNumberRef value) override;
  void WriteBooleanValue(CFBooleanRef value) override;

  virtual void BeginOption() {}
  virtual void EndOption() {}
  virtual void WriteString(CFStringRef) {}
  virtual void WriteCString(const char*) {}
};

// Appends the options to a mutable string, separated by one blank.  A
// boolean option is the bare name (true) or the name with "no" in front
// (false), as cupsParseOptions reads them; a true option whose name itself
// begins with "no" is written with "=true".
class AToStringOptionEncoder : public AOptionEncoder {
 public:
  // Appends to `buffer` (retained) or, when it is null, to a new string.
  explicit AToStringOptionEncoder(CFMutableStringRef buffer = nullptr);
  AToStringOptionEncoder(const AToStringOptionEncoder&) = delete;
  AToStringOptionEncoder& operator=(const AToStringOptionEncoder&) = delete;

  // The buffer, created when needed (AOrvNotReadyException "Cannot create
  // buffer" when that fails).  Not retained.
  CFMutableStringRef GetBuffer();
  // Hands the buffer to the caller, who releases it; the next write starts a
  // new empty one.
  CFMutableStringRef ReleaseBuffer();

  void WriteBooleanValue(CFBooleanRef value) override;
  void BeginOption() override;
  void EndOption() override {}
  void WriteString(CFStringRef text) override;
  void WriteCString(const char* text) override;

 protected:
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableStringRef> fBuffer;
  CFIndex fMark;
};

// Writes the options into a file, each preceded by one blank and flushed as
// soon as it is complete; no line ends.  The file is opened on first need
// with the given fopen mode and kept open until the encoder is destroyed.
// Throws AOrvBadParameterException "NULL pointer for path or mode passed" and
// AOrvNotReadyException "Cannot open output stream".
class AToFileOptionEncoder : public AToStringOptionEncoder {
 public:
  // The path and mode must outlive the encoder.
  AToFileOptionEncoder(const char* path, const char* mode);
  ~AToFileOptionEncoder() override;

  FILE* GetOutputStream();
  void Flush();

  void BeginOption() override;
  void EndOption() override;

 private:
  const char* fPath;
  const char* fMode;
  FILE* fFile = nullptr;
};
