#pragma once
// The kinds of entity of the option tree and their written markers.

// 0 to 4 have a text form; 1000 asks for a print-ticket entity; -1 is no
// type (an entity before it is built, or a value of an unknown kind).
enum EntityType : int {
  kEntityTypeNone = -1,
  kEntityTypeString = 0,
  kEntityTypeNumber = 1,
  kEntityTypeBoolean = 2,
  kEntityTypeArray = 3,
  kEntityTypeDictionary = 4,
  kEntityTypeTicket = 1000,
};

// Separates a key from the marker that follows it.
inline constexpr char kEndOfKey[] = "..";

struct AOptionEntityTypeTable {
  struct Row {
    int type;
    char letter;
    bool holdsEntries;
    const char* marker;
  };

  // Rows for the five written kinds, ended by a row of type -1.
  static const Row sTable[];

  // The first row of that type or letter (compared exactly), or null.
  static const Row* LookupByEnum(int type);
  static const Row* LookupBySym(int letter);
};
