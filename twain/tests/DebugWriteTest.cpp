// The data source's debug lines: the triplet line of platform/twain, a
// capability's number and container after it, written to standard error
// only while ORV_TWAIN_DEBUG is set.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/EnvironmentScope.h"
#include "twain/DebugWrite.h"

namespace orv::twainsource {
namespace {

// One triplet and the exact line expected for it. The spaces in `text` count, since the comparison
// is for equality.
struct TextCase {
  const char* name;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  // False passes a null pointer in place of `cap`, which is how a triplet without data is tested.
  bool capability;
  TW_CAPABILITY cap;
  const char* text;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its name
// and not as a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class DebugWriteTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DebugWriteTest, TripletTextNamesTheTripletAndTheCapability) {
  const TextCase& c = GetParam();
  EXPECT_EQ(TripletText(c.dg, c.dat, c.msg, c.capability ? &c.cap : nullptr), c.text);
}

// The capability's number is printed in hexadecimal whether or not it has a name, as 0x1234 shows,
// and a container that is not known falls back to its decimal value, here 9. NotACapability passes
// a non-null pointer, so it proves that the triplet, not the pointer, decides whether the second
// part appears. The lambda's names become part of the test names and so must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Triplets, DebugWriteTest,
    ::testing::Values(
        TextCase{"OneValue", DG_CONTROL, DAT_CAPABILITY, MSG_SET, true,
                 TW_CAPABILITY{ICAP_XFERMECH, TWON_ONEVALUE, nullptr},
                 "     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_SET'         0x0103 => TWON_ONEVALUE"},
        TextCase{"Range", DG_CONTROL, DAT_CAPABILITY, MSG_GET, true,
                 TW_CAPABILITY{0x1234, TWON_RANGE, nullptr},
                 "     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_GET'         0x1234 => TWON_RANGE"},
        TextCase{"UnknownContainer", DG_CONTROL, DAT_CAPABILITY, MSG_GET, true,
                 TW_CAPABILITY{CAP_XFERCOUNT, 9, nullptr},
                 "     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_GET'         0x0001 => container, "
                 "default value 9"},
        // Without data, and for any other triplet, the triplet line alone.
        TextCase{"NoData",
                 DG_CONTROL,
                 DAT_CAPABILITY,
                 MSG_GET,
                 false,
                 {},
                 "     'DG_CONTROL'  'DAT_CAPABILITY'  'MSG_GET'"},
        TextCase{"NotACapability",
                 DG_IMAGE,
                 DAT_IMAGEINFO,
                 MSG_GET,
                 true,
                 {},
                 "     'DG_IMAGE'  'DAT_IMAGEINFO'  'MSG_GET'"},
        TextCase{"UnknownCodes",
                 8,
                 0x777,
                 0x999,
                 false,
                 {},
                 "     'default control 8'  'default data 0x777'  'default message 0x999'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DebugWriteTest, WritesOnlyWhileTheVariableIsSet) {
  {
    // The inner block ends this scope before the second one sets the variable, so the two changes
    // to the environment do not overlap.
    orv_test::EnvironmentScope env;
    env.Unset("ORV_TWAIN_DEBUG");
    ::testing::internal::CaptureStderr();
    DebugWriteTriplet(DG_CONTROL, DAT_STATUS, MSG_GET, nullptr);
    DebugValue("x", 16);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  orv_test::EnvironmentScope env("ORV_TWAIN_DEBUG", "1");
  ::testing::internal::CaptureStderr();
  DebugWriteTriplet(DG_CONTROL, DAT_STATUS, MSG_GET, nullptr);
  // DebugValue gives the number in hexadecimal first and then in decimal, so 16 reads "10 (16)";
  // DebugMessageValue gives hexadecimal alone, with 0x in front.
  DebugValue("x", 16);
  DebugMessageValue("y", 0x2a);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "twainsource:      'DG_CONTROL'  'DAT_STATUS'  'MSG_GET'\n"
            "twainsource: x = 10 (16)\ntwainsource: y, value = 0x2a\n");
}

}  // namespace
}  // namespace orv::twainsource
