/*
 * Throws each exception form inside a lambda or try block and checks what the handler can read
 * back from the caught object. The first test drives a table of constructor calls through one
 * loop, the second checks which handler types catch the family, and the third checks the text
 * built by ThrowBadCastException. No state is shared between the tests.
 */
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The throw sits in a lambda so that each row picks its own constructor overload at compile time;
// the remaining fields are what the caught object must report.
struct ConstructorCase {
  const char* label;
  std::function<void()> thrower;
  PelvanoError code;
  const char* message;
  int line;
  const char* file;  // null: no file
};

}  // namespace

TEST(AOrvException, EveryConstructorFormKeepsCodeMessageLineAndFile) {
  // Line and file are accepted in either order: (42, "a.cpp") and ("b.cpp", 7) must both end up in
  // the right getters. In the "0, null" rows nullptr cannot become an int, so the literal 0 has to
  // be the line. The derived types are given no code and report 0.
  const ConstructorCase cases[] = {
      {"code, message", [] { throw AOrvException(-108, "CRCreateInstance returned NULL"); }, -108,
       "CRCreateInstance returned NULL", 0, nullptr},
      {"code, message, 0, null", [] { throw AOrvException(-9586, "timed out", 0, nullptr); }, -9586,
       "timed out", 0, nullptr},
      {"code, message, line, file", [] { throw AOrvException(-9782, "read", 42, "a.cpp"); }, -9782,
       "read", 42, "a.cpp"},
      {"code, message, file, line", [] { throw AOrvException(-9783, "write", "b.cpp", 7); }, -9783,
       "write", 7, "b.cpp"},
      {"code, std::string", [] { throw AOrvException(5, std::string("text")); }, 5, "text", 0,
       nullptr},
      {"null message", [] { throw AOrvException(1, static_cast<const char*>(nullptr)); }, 1, "", 0,
       nullptr},
      {"bad parameter, 0, null",
       [] {
         throw AOrvBadParameterException("Can not perform casting: variant is not initialized", 0,
                                         nullptr);
       },
       0, "Can not perform casting: variant is not initialized", 0, nullptr},
      {"internal, file, line", [] { throw AOrvInternalException("CRAlloc failed", "c.cpp", 3); }, 0,
       "CRAlloc failed", 3, "c.cpp"},
      {"not found, line, file",
       [] { throw AOrvNotFoundException("No requested Class Factory", 9, "d.cpp"); }, 0,
       "No requested Class Factory", 9, "d.cpp"},
      {"not ready, std::string",
       [] { throw AOrvNotReadyException(std::string("Invalid type in AAttribVal::GetPick")); }, 0,
       "Invalid type in AAttribVal::GetPick", 0, nullptr},
  };
  for (const ConstructorCase& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.thrower();
      ADD_FAILURE() << "nothing thrown";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), c.code);
      // EXPECT_STREQ tells a null pointer from "", so the null-message row passes only if what()
      // returns a real empty string.
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_STREQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetLine(), c.line);
      // A form without a file must report null, not an empty string.
      if (c.file)
        EXPECT_STREQ(e.GetFile(), c.file);
      else
        EXPECT_EQ(e.GetFile(), nullptr);
    }
  }
}

TEST(AOrvException, FamilyIsCaughtAsItsOwnTypeTheBaseAndStdException) {
  auto caughtAsStd = [](const std::function<void()>& thrower) {
    try {
      thrower();
    } catch (const std::exception& e) {
      // Copied into a string because the exception object ends with the handler, and its text may
      // end with it.
      return std::string(e.what());
    }
    return std::string("<nothing>");
  };
  EXPECT_EQ(caughtAsStd([] { throw AOrvNotFoundException("nf"); }), "nf");
  EXPECT_EQ(caughtAsStd([] { throw AOrvNotReadyException("nr"); }), "nr");
  EXPECT_EQ(caughtAsStd([] { throw AOrvBadParameterException("bp"); }), "bp");
  EXPECT_EQ(caughtAsStd([] { throw AOrvInternalException("in"); }), "in");

  // The not-found case is told apart from the rest of the family.
  bool notFound = false;
  try {
    throw AOrvNotFoundException("x", 0, nullptr);
  } catch (const AOrvNotFoundException&) {
    // The derived handler has to come first; after a base handler it would not be reached.
    notFound = true;
  } catch (const AOrvException&) {
  }
  EXPECT_TRUE(notFound);
  EXPECT_THROW(throw AOrvInternalException("x"), AOrvException);
  EXPECT_THROW(
      {
        try {
          // The inner handler must not match, so the exception leaves the block and reaches
          // EXPECT_THROW.
          throw AOrvInternalException("x");
        } catch (const AOrvNotFoundException&) {
        }
      },
      AOrvInternalException);
}

TEST(ThrowBadCastException, NamesExpectedThenActualType) {
  try {
    ThrowBadCastException(AOrvString("AIntegerValue"), AOrvString("ABooleanValue"));
  } catch (const AOrvBadCastException& e) {
    EXPECT_STREQ(e.what(),
                 "Bad cast: expected type \"AIntegerValue\", found type \"ABooleanValue\"");
    // Skips the failure below, which is reached when nothing was thrown.
    return;
  }
  ADD_FAILURE() << "no bad-cast exception";
}
