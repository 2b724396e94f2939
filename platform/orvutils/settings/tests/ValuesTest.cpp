// Setting values: the checked casts, equality and order, and the type
// registry's names and stored forms.

#include "SettingsTestSupport.h"

#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/SettingsCF.h"

#include <gtest/gtest.h>

using namespace settings_test;

namespace {

// Wraps the factory's raw pointer in a handle that takes it over. With the default position of -1
// two such values share one position, so comparing them falls through to their content.
ASettingValueResource Int(std::int32_t n, const char* code, std::int32_t position = -1) {
  AIntegerValue* value = AIntegerValue::CreateFromParameters(n, AOrvString(code));
  value->SetPosition(position);
  return ASettingValueResource(value);
}

// An empty handle is a bad parameter, not a bad cast: there is no value whose type could be named.
// The no-throw form reports the same state as false and leaves its null output null.
TEST(ValueCast, EmptyHandleThrowsTheUninitialisedMessage) {
  ASettingValueResource empty;
  try {
    value_cast<APaperSize>(empty);
    FAIL() << "no exception";
  } catch (const AOrvBadParameterException& e) {
    EXPECT_STREQ("Can not perform casting: variant is not initialized", e.what());
  }
  ABooleanValue* out = nullptr;
  EXPECT_FALSE(value_cast_no_throw(empty, out));
  EXPECT_EQ(nullptr, out);
}

// The message names the registry's tags, "paper-size" and "int", and not the C++ class names.
TEST(ValueCast, OtherTypeThrowsTheBadCastNamingBothTypes) {
  ASettingValueResource number = Int(3, "three");
  try {
    value_cast<APaperSize>(number);
    FAIL() << "no exception";
  } catch (const AOrvBadCastException& e) {
    EXPECT_STREQ("Bad cast: expected type \"paper-size\", found type \"int\"", e.what());
  }
  // The output starts at a real address, so the check below proves that a failed cast leaves the
  // pointer alone and does not even set it to null.
  ABooleanValue sentinel(true);
  ABooleanValue* out = &sentinel;
  EXPECT_FALSE(value_cast_no_throw(number, out));
  EXPECT_EQ(&sentinel, out);
  AIntegerValue* typed = nullptr;
  ASSERT_TRUE(value_cast_no_throw(number, typed));
  EXPECT_EQ(3, typed->GetValue());
  // A successful cast yields the very object the handle holds, not a copy.
  EXPECT_EQ(typed, number.get());
}

TEST(SettingValues, EqualityIgnoresPositionAndUserStringOnly) {
  struct Case {
    ASettingValueResource a, b;
    bool equal;
  };
  // Built by hand because Int() cannot give a user string. The handle in the second row takes the
  // pointer over.
  AIntegerValue* named =
      AIntegerValue::CreateFromParameters(4, AOrvString("normal"), AOrvString("Normal"));
  // Each row isolates one difference. Positions 1 and 7 or a missing user string do not matter,
  // while number 4 against 5 and code "normal" against "best" do. Two empty handles are equal, an
  // empty handle is not the integer 0, and a string "x" is not an integer whose code is "x".
  const Case cases[] = {
      {Int(4, "normal", 1), Int(4, "normal", 7), true},
      {Int(4, "normal"), ASettingValueResource(named), true},
      {Int(4, "normal"), Int(5, "normal"), false},
      {Int(4, "normal"), Int(4, "best"), false},
      {OrvSettingValue::BoolToValue(true), OrvSettingValue::BoolToValue(true), true},
      {OrvSettingValue::BoolToValue(true), OrvSettingValue::BoolToValue(false), false},
      {ASettingValueResource(), ASettingValueResource(), true},
      {ASettingValueResource(), Int(0, "0"), false},
      {ASettingValueResource(AStringValue::CreateFromParameters(AOrvString("x"))), Int(0, "x"),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.equal, c.a == c.b) << Str(c.a.ToCodeString()) << " / " << Str(c.b.ToCodeString());
    // Equality has to hold both ways round, which matters most for the rows that pair an empty
    // handle or a string with an integer.
    EXPECT_EQ(c.equal, c.b == c.a);
  }
}

TEST(SettingValues, OrderFollowsModelPositionThenContent) {
  // Position first (the model's order), then the type's own order.
  EXPECT_TRUE(Int(8, "best", 0) < Int(1, "draft", 1));
  // Both positions are -1, so the content decides. The number comes before the code here: 1 is
  // less than 8, although "draft" sorts after "best".
  EXPECT_TRUE(Int(1, "draft") < Int(8, "best"));
  // A value must not come before itself, as sorting and ordered containers require a strict order.
  EXPECT_FALSE(Int(1, "draft", 2) < Int(1, "draft", 2));
  EXPECT_TRUE(OrvSettingValue::BoolToValue(false) < OrvSettingValue::BoolToValue(true));
  // An empty handle sorts before the integer 0, and the reverse comparison is false, so the pair
  // orders one way.
  EXPECT_TRUE(ASettingValueResource() < Int(0, "0"));
  EXPECT_FALSE(Int(0, "0") < ASettingValueResource());
  // Values of one position that are equal do not order either way.
  EXPECT_FALSE(Int(4, "normal", 3) < Int(4, "normal", 3));
}

TEST(TypeRegistry, TagsNameTheirClassesAndUnknownTagsFail) {
  const struct {
    const char* tag;
    const char* name;
  } rows[] = {{"bool", "ABooleanValue"},
              {"int", "AIntegerValue"},
              {"string", "AStringValue"},
              {"paper-size", "APaperSize"},
              {"paper-type", "APaperType"},
              {"paper-source", "APaperSource"},
              {"color-sync-profile", "AColorSyncProfile"}};
  for (const auto& row : rows)
    EXPECT_EQ(row.name, Str(ATypeRegistry::TypeNameFromTag(AOrvString(row.tag))));
  // Makes the table complete: a tag added to the registry fails this check until it has a row
  // above.
  EXPECT_EQ(std::size(rows), ATypeRegistry::GetAllTags().size());
  EXPECT_THROW(ATypeRegistry::TypeNameFromTag(AOrvString("float")), AOrvNotFoundException);
}

TEST(TypeRegistry, StoredFormsReadBackEqualForEveryType) {
  // The three paper values are filled through raw pointers because their setters belong to the
  // concrete classes. The handles in the table below take ownership.
  APaperSize* size = new APaperSize;
  size->SetCodeString(AOrvString("A4_Borderless"));
  // The members run top, left, bottom, right, so the A4 height in points, 841.89, stands before
  // the width, 595.275.
  size->SetPaperRect(PMRect{0, 0, 841.89, 595.275});
  size->SetPageRect(PMRect{9, 9, 832.89, 586.275});
  size->SetBorderless(true);
  size->SetPPDName(AOrvString("A4.Borderless"));
  size->SetAutoDuplex(false);
  APaperType* type = new APaperType;
  type->SetCodeString(AOrvString("Plain"));
  type->SetMarginLimitRect(PMRect{0, 0, 18, 0});
  type->SetBlackInk(false);
  type->SetAutoDuplex(false);
  APaperSource* source = new APaperSource;
  source->SetCodeString(AOrvString("AutoSelect"));
  source->SetSupportsCustomPaperSizes(true);
  // The four lists all differ, so a stored form that mixed them up would not read back equal.
  source->SetAllowedMediaSizes({AOrvString("A4"), AOrvString("Letter")});
  source->SetDisallowedMediaSizes({AOrvString("A6")});
  source->SetAllowedMediaTypes({AOrvString("Plain")});
  source->SetDisallowedMediaTypes({AOrvString("Photo"), AOrvString("Film")});
  const ASettingValueResource values[] = {
      ASettingValueResource(size),
      ASettingValueResource(type),
      ASettingValueResource(source),
      ASettingValueResource(AColorSyncProfile::CreateFromParameters(
          AOrvString("Custom 0"), AOrvString("Custom 0"), AOrvString("/p"), 100, 0)),
      ASettingValueResource(ABooleanValue::Create(true)),
      ASettingValueResource(
          AIntegerValue::CreateFromParameters(-3, AOrvString("minus"), AOrvString("Less"))),
      ASettingValueResource(AStringValue::CreateFromParameters(AOrvString("Report"))),
  };
  for (const ASettingValueResource& original : values) {
    // The dictionary comes back owned by the caller, and the holder releases it at the end of each
    // round.
    CF_auto_ptr<CFMutableDictionaryRef> dict(ATypeRegistry::CreateDictionary(*original.get()));
    ASettingValueResource back(ATypeRegistry::CreateFromDictionary(dict.get()));
    EXPECT_TRUE(back == original) << Str(original.type());
    // Equality ignores the user string and the position, so a stored form that lost either would
    // still pass the check above. Both are therefore compared on their own.
    EXPECT_EQ(Str(original.ToUserString()), Str(back.ToUserString()));
    EXPECT_EQ(original.get()->GetPosition(), back.get()->GetPosition());
  }
}

// The paper flags and the source lists the PPD constraints are built from:
// read from the model nodes, and only there; absent flags allow.
TEST(TypeRegistry, PaperNodesGiveDuplexInkAndSourceLists) {
  // Each kind of node appears with and without its optional children: A4, Plain and Tray leave
  // them out, while Banner, Film and Rear carry them. The element names become the code strings
  // looked up below.
  ALoadedModel model = LoadModelText(R"(<orv-attributes><printer-info><M>
      <media-sizes>
        <A4><size-info><width type="int">19843</width><length type="int">28063</length></size-info></A4>
        <Banner><auto-duplex type="bool">false</auto-duplex></Banner>
      </media-sizes>
      <media-types>
        <Plain/>
        <Film><black-ink type="bool">false</black-ink><auto-duplex type="bool">false</auto-duplex></Film>
      </media-types>
      <media-sources>
        <Tray/>
        <Rear>
          <allowed-media-sizes><Banner/><A4/></allowed-media-sizes>
          <disallowed-media-sizes><A6/></disallowed-media-sizes>
          <allowed-media-types><Plain/></allowed-media-types>
          <disallowed-media-types><Film/><Photo/></disallowed-media-types>
        </Rear>
      </media-sources>
      <job-settings/>
    </M></printer-info></orv-attributes>)");
  std::unique_ptr<AJobSettings> settings(AJobSettingsParser().CreateJobSettings(*model.node));
  // Looks a value up by the setting's code name and the value's own code. A missing value is
  // reported here with both names, and a value_cast on the empty handle then throws and ends the
  // test.
  auto value = [&](const char* setting, const char* code) {
    ASettingValueResource found =
        settings->SettingFromCodeName(AOrvString(setting))->FindValue(AOrvString(code));
    EXPECT_FALSE(found.empty()) << setting << " " << code;
    return found;
  };
  EXPECT_TRUE(value_cast<APaperSize>(value("PageSize", "A4"))->GetAutoDuplex());
  EXPECT_FALSE(value_cast<APaperSize>(value("PageSize", "Banner"))->GetAutoDuplex());
  // These pointers outlive the temporary handles they were cast from, so they rely on the settings
  // object still holding the values.
  const APaperType* plain = value_cast<APaperType>(value("MediaType", "Plain"));
  const APaperType* film = value_cast<APaperType>(value("MediaType", "Film"));
  // Plain has neither flag in the model, so both must read true; Film sets both to false, so
  // neither may.
  EXPECT_TRUE(plain->GetBlackInk() && plain->GetAutoDuplex());
  EXPECT_FALSE(film->GetBlackInk() || film->GetAutoDuplex());
  // Joins the names with single spaces, so that one string comparison checks both the members and
  // their order.
  auto names = [](const std::vector<AOrvString>& list) {
    std::string joined;
    for (const AOrvString& name : list) {
      if (!joined.empty()) joined += ' ';
      joined += Str(name);
    }
    return joined;
  };
  const APaperSource* tray = value_cast<APaperSource>(value("OrvPaperSource", "Tray"));
  EXPECT_TRUE(tray->GetAllowedMediaSizes().empty() && tray->GetDisallowedMediaSizes().empty() &&
              tray->GetAllowedMediaTypes().empty() && tray->GetDisallowedMediaTypes().empty());
  const APaperSource* rear = value_cast<APaperSource>(value("OrvPaperSource", "Rear"));
  // Banner comes first because the list keeps the order of its own node, although media-sizes
  // names A4 first.
  EXPECT_EQ("Banner A4", names(rear->GetAllowedMediaSizes()));
  // A6 is not among the model's media sizes, nor is Photo among its media types. The lists keep
  // such names and do not drop them.
  EXPECT_EQ("A6", names(rear->GetDisallowedMediaSizes()));
  EXPECT_EQ("Plain", names(rear->GetAllowedMediaTypes()));
  EXPECT_EQ("Film Photo", names(rear->GetDisallowedMediaTypes()));
  // The lists are part of the value: a source that refuses other types is
  // another source.
  AutoResource<APaperSource> other(static_cast<APaperSource*>(rear->Clone()));
  // The clone now lacks Photo, and this is its one difference from Rear, so the inequality below
  // must come from this list.
  other->SetDisallowedMediaTypes({AOrvString("Film")});
  EXPECT_FALSE(ASettingValueResource(other.release()) == value("OrvPaperSource", "Rear"));
}

TEST(TypeRegistry, DamagedStoredFormsAreRefused) {
  CF_auto_ptr<CFMutableDictionaryRef> dict(settings_cf::CreateDictionary());
  // An empty dictionary has no "type" entry, so there is no class to create.
  EXPECT_THROW(ATypeRegistry::CreateFromDictionary(dict.get()), AOrvBadParameterException);
  settings_cf::SetString(dict.get(), "type", AOrvString("int"));
  // The type is now known, but its "int" entry holds text that is no number. This must be refused
  // and not read as 0.
  settings_cf::SetString(dict.get(), "int", AOrvString("four"));
  EXPECT_THROW(ATypeRegistry::CreateFromDictionary(dict.get()), AOrvBadParameterException);
  EXPECT_THROW(ATypeRegistry::CreateFromDictionary(nullptr), AOrvBadParameterException);
}

TEST(SettingValues, PaperRectsScaleWithTheResolution) {
  AutoResource<APaperSize> size(new APaperSize);
  size->SetPaperRect(PMRect{0, 0, 792, 612});
  size->SetPageRect(PMRect{9, 9, 756, 603});
  // Points are converted at 72 to the inch, with the first resolution member used across and the
  // second down. Unequal resolutions expose swapped axes: top 9 becomes 37.5 and left 9 becomes
  // 75, while bottom 756 becomes 3150 and right 603 becomes 5025.
  const PMRect dots = size->GetPageRect(PMResolution{600, 300});
  EXPECT_DOUBLE_EQ(9 * 300 / 72.0, dots.top);
  EXPECT_DOUBLE_EQ(9 * 600 / 72.0, dots.left);
  EXPECT_DOUBLE_EQ(756 * 300 / 72.0, dots.bottom);
  EXPECT_DOUBLE_EQ(603 * 600 / 72.0, dots.right);
  // A tag the size does not know gives an empty string and no exception.
  EXPECT_EQ("", Str(size->GetTaggedString(AOrvString("other-tag"))));
}

}  // namespace
