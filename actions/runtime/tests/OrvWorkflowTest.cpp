// One workflow document: its getters and setters, classes, localised texts,
// steps, the copy it keeps and the caller errors.
#include <gtest/gtest.h>

#include "actions/runtime/DeepCopy.h"
#include "actions/runtime/OrvActionsError.h"
#include "actions/runtime/OrvWorkflow.h"
#include "actions/runtime/tests/WorkflowFixture.h"
#include "platform/cf/CFHolder.h"
#include "tests/support/PrintPlistValue.h"

namespace {

using actions_test::CallerError;
using actions_test::Document;
using actions_test::ExpectActionsError;
using actions_test::Step;
using orv::actions::OrvWorkflow;

// Exercises a single workflow document in memory, without any files. The tests build a dictionary
// with Document and Step, wrap it in an OrvWorkflow, which keeps its own copy, and compare what
// the getters give before and after changes. Trouble shows in three ways: a getter gives nothing
// for a missing key, a class or identifier change returns an NSError, and a null value or bad step
// index raises a caller error. Localised texts follow the application's AppleLanguages preference,
// so a test that depends on the language order sets it first through SetLanguages.
class OrvWorkflowTest : public actions_test::WorkflowFixture {
 protected:
  void SetLanguages(PlistValue::Array languages) {
    // The holder keeps the created list alive for the length of the call and lets go of it on
    // return; the preferences keep what they need themselves.
    orv::cf::CFHolder<CFPropertyListRef> value(PlistValue(languages).CreateCFPropertyList());
    CFPreferencesSetAppValue(CFSTR("AppleLanguages"), value.get(),
                             kCFPreferencesCurrentApplication);
  }
};

TEST_F(OrvWorkflowTest, GettersOfAFullDocumentAndOfMissingKeys) {
  const PlistValue::Dictionary full = Document(
      "id.1", "Name", PlistValue::Array{"A", "B"},
      PlistValue::Array{Step("one.action", "Done", {{"Quality", 0.8}}), Step("two.action")});
  OrvWorkflow workflow(full);
  ASSERT_TRUE(workflow.Document().has_value());
  EXPECT_EQ(*workflow.Document(), full);
  EXPECT_EQ(workflow.GetVersion(), PlistValue(1));
  EXPECT_EQ(workflow.GetWorkFlowID(), "id.1");
  EXPECT_EQ(workflow.GetLocalizedDisplayableName(), "Name");
  EXPECT_EQ(workflow.GetLocalizedDisplayableDescription(), "Description");
  EXPECT_EQ(workflow.CountOfActionsInWorkflow(), 2u);
  EXPECT_EQ(workflow.ActionAtIndex(1), Step("two.action"));
  EXPECT_EQ(workflow.GetOrvActionNameForStep(0), PlistValue("one.action"));
  EXPECT_EQ(workflow.GetStatusForStep(0), PlistValue("Done"));
  EXPECT_EQ(workflow.GetParametersForStep(0), PlistValue(PlistValue::Dictionary{{"Quality", 0.8}}));
  EXPECT_TRUE(workflow.BelongsToClass("B"));
  EXPECT_FALSE(workflow.BelongsToClass("C"));

  // Each key left out: its getter gives nothing, nothing else changes.
  const struct {
    const char* what;
    OrvWorkflow workflow;
  } rows[] = {{"no document", OrvWorkflow()},
              {"no Workflow", OrvWorkflow(PlistValue::Dictionary{{"Other", 1}})},
              {"empty Workflow",
               OrvWorkflow(PlistValue::Dictionary{{"Workflow", PlistValue::Dictionary{}}})},
              {"Workflow not a dictionary", OrvWorkflow(PlistValue::Dictionary{{"Workflow", 3}})}};
  // None of these shapes is an error for the getters, but a step index is: with a count of 0, even
  // index 0 is out of bounds.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_TRUE(row.workflow.GetVersion().IsNull());
    EXPECT_FALSE(row.workflow.GetWorkFlowID());
    EXPECT_FALSE(row.workflow.GetLocalizedDisplayableName());
    EXPECT_FALSE(row.workflow.GetLocalizedDisplayableDescription());
    EXPECT_EQ(row.workflow.Actions(), nullptr);
    EXPECT_EQ(row.workflow.CountOfActionsInWorkflow(), 0u);
    EXPECT_FALSE(row.workflow.BelongsToClass("Panorama"));
    EXPECT_EQ(CallerError([&] { row.workflow.ActionAtIndex(0); }),
              "Action Step index beyond bounds");
  }
  // An absent document and an empty one are different: the first row has none, while the third has
  // one whose Workflow holds no keys. The other getters cannot tell them apart.
  EXPECT_FALSE(rows[0].workflow.Document().has_value());
  EXPECT_FALSE(rows[2].workflow.Document() == std::nullopt);
}

TEST_F(OrvWorkflowTest, KeepsItsOwnCopyOfAPropertyListOnly) {
  PlistValue::Dictionary document = Document("id.copy");
  OrvWorkflow workflow(document);
  ASSERT_EQ(workflow.SetWorkflowID("id.changed"), nullptr);
  EXPECT_EQ(workflow.GetWorkFlowID(), "id.changed");
  // The change went to the workflow's copy, so the dictionary it was built from still holds the
  // old identifier.
  EXPECT_EQ(*document.Find("Workflow")->AsDictionary()->Find("WorkflowID"), PlistValue("id.copy"));

  // Something a property list cannot hold, at any depth: no copy, so a
  // workflow without document.
  for (PlistValue odd : {PlistValue(), PlistValue(std::make_shared<NSObject>())}) {
    // Puts the odd value deep inside, in the class array of the Workflow dictionary; the check
    // with "top" below puts it at the first level. In both places it makes the whole copy fail
    // instead of being left out.
    PlistValue::Dictionary holding = Document("id.odd", "Name", PlistValue::Array{"A", odd});
    EXPECT_FALSE(orv::actions::CreateDeepMutableCopy(holding).has_value());
    EXPECT_FALSE(OrvWorkflow(holding).Document().has_value());
    EXPECT_FALSE(orv::actions::CreateDeepMutableCopy({{"top", odd}}).has_value());
  }
  EXPECT_EQ(orv::actions::CreateDeepMutableCopy(document), document);

  EXPECT_NE(OrvWorkflow::WorkflowWithDictionary(PlistValue(document)), nullptr);
  // The factory refuses null outright, whereas the constructor given a dictionary it cannot copy
  // makes a workflow without document.
  EXPECT_EQ(CallerError([] { OrvWorkflow::WorkflowWithDictionary(PlistValue()); }),
            "Invalid parameter not satisfying: inWorkflowDictionary");
  ExpectActionsError(OrvWorkflow().SetWorkflowID("x"), 1, "Workflow information not available");
}

TEST_F(OrvWorkflowTest, ClassesTable) {
  OrvWorkflow workflow(Document("id.classes", "Name", PlistValue::Array{"Panorama"}));
  EXPECT_EQ(workflow.AssignToClass("Photo"), nullptr);
  // Assigning does not look for an existing entry, so the same class is stored twice.
  EXPECT_EQ(workflow.AssignToClass("Photo"), nullptr);
  std::optional<PlistValue::Array> classes;
  ASSERT_EQ(workflow.GetClasses(classes), nullptr);
  EXPECT_EQ(classes, (PlistValue::Array{"Panorama", "Photo", "Photo"}));
  // Takes away one entry per call: from Panorama, Photo, Photo it leaves Panorama, Photo, and the
  // workflow still belongs to Photo. A second call would be needed to leave the class.
  EXPECT_EQ(workflow.RemoveFromClass("Photo"), nullptr);
  EXPECT_TRUE(workflow.BelongsToClass("Photo"));
  ASSERT_EQ(workflow.GetClasses(classes), nullptr);
  EXPECT_EQ(classes, (PlistValue::Array{"Panorama", "Photo"}));

  ExpectActionsError(workflow.RemoveFromClass("Scan"), 2,
                     "Workflow does not belong to the given Class");
  // The failed removal has left the list as it was.
  ASSERT_EQ(workflow.GetClasses(classes), nullptr);
  EXPECT_EQ(classes, (PlistValue::Array{"Panorama", "Photo"}));

  OrvWorkflow classless(Document("id.none", "Name", PlistValue()));
  ExpectActionsError(classless.AssignToClass("A"), 2,
                     "Class information not available in the workflow");
  ExpectActionsError(classless.RemoveFromClass("A"), 2,
                     "Class information not available in the workflow");
  // Filled beforehand to show that a failing GetClasses empties the result and does not leave old
  // classes in it.
  classes = PlistValue::Array{"stale"};
  ExpectActionsError(classless.GetClasses(classes), 2,
                     "Error accessing Class information from Workflow");
  EXPECT_FALSE(classes.has_value());

  OrvWorkflow empty;
  ExpectActionsError(empty.AssignToClass("A"), 1, "Workflow information not available");
  ExpectActionsError(empty.RemoveFromClass("A"), 1, "Workflow information not available");
  classes = PlistValue::Array{"stale"};
  // Without a document GetClasses returns no error, unlike the two changes above, which give the
  // error 1. A caller therefore has to check the optional as well as the error.
  EXPECT_EQ(empty.GetClasses(classes), nullptr);
  EXPECT_FALSE(classes.has_value());
}

TEST_F(OrvWorkflowTest, LocalisedTextsByThePreferredLocalisations) {
  PlistValue::Dictionary document = Document("id.loc", "English name");
  // A reference into `document`, so edits through it change the dictionary. Each check builds a
  // new OrvWorkflow because one built earlier keeps its copy and would not see them.
  PlistValue::Dictionary& flow = *document.Find("Workflow")->AsDictionary();
  SetLanguages({"French", "English"});
  // French is preferred but has no text yet, so the next language in the order, English, supplies
  // it.
  EXPECT_EQ(OrvWorkflow(document).GetLocalizedDisplayableName(), "English name");
  flow.Find("DisplayableName")->AsDictionary()->Set("French", "Nom");
  flow.Find("DisplayableName")->AsDictionary()->Set("German", "Name");
  // French now has a text and comes first. The German one plays no part, since German is not among
  // the preferred languages.
  EXPECT_EQ(OrvWorkflow(document).GetLocalizedDisplayableName(), "Nom");
  // Replaces all the texts by a single Japanese one. No preferred language matches, and the getter
  // gives nothing instead of falling back to whatever is there.
  flow.Set("DisplayableName", PlistValue::Dictionary{{"Japanese", "x"}});
  EXPECT_FALSE(OrvWorkflow(document).GetLocalizedDisplayableName());

  // Setting stores under every preferred localisation...
  OrvWorkflow workflow(document);
  workflow.SetLocalizedDisplayableDescription("Texte");
  const PlistValue::Dictionary* texts =
      workflow.WorkflowDictionary()->Find("DisplayableDescription")->AsDictionary();
  // The English text that Document supplied is overwritten too: one call sets French and English
  // alike.
  EXPECT_EQ(*texts, (PlistValue::Dictionary{{"English", "Texte"}, {"French", "Texte"}}));
  // ... or under "English" without any.
  SetLanguages({});
  workflow.SetLocalizedDisplayableName("Only");
  // The Japanese text stays, as setting adds or replaces single languages and leaves the others in
  // place.
  EXPECT_EQ(*workflow.WorkflowDictionary()->Find("DisplayableName"),
            PlistValue(PlistValue::Dictionary{{"Japanese", "x"}, {"English", "Only"}}));
  // A workflow without the dictionary is not changed.
  OrvWorkflow nameless(Document("id.nameless", PlistValue()));
  nameless.SetLocalizedDisplayableName("New");
  EXPECT_EQ(nameless.WorkflowDictionary()->Find("DisplayableName"), nullptr);
}

TEST_F(OrvWorkflowTest, StepSettersAndTheirCallerErrors) {
  // The second step is the number 7, not a dictionary. It counts as a step, so index 1 is within
  // bounds but has no fields to read or set.
  OrvWorkflow workflow(
      Document("id.steps", "Name", PlistValue::Array{}, PlistValue::Array{Step("a.action"), 7}));
  workflow.SetOrvActionName("b.action", 0);
  workflow.SetStatus("Done", 0);
  workflow.SetParameters(PlistValue::Dictionary{{"k", "v"}}, 0);
  EXPECT_EQ(workflow.ActionAtIndex(0), Step("b.action", "Done", {{"k", "v"}}));
  EXPECT_TRUE(workflow.GetStatusForStep(1).IsNull());  // a step that is no dictionary

  // With two steps, index 2 is the first one out of bounds. Index 1 passes that check and fails
  // for another reason, because a number cannot take a status; reading the status there gives null
  // instead. The null values are tried at the valid index 0, so only the value can be at fault.
  const struct {
    std::function<void()> call;
    const char* reason;
  } rows[] = {
      {[&] { workflow.SetOrvActionName(PlistValue(), 0); }, "Cannot set nil value as Action name"},
      {[&] { workflow.SetStatus(PlistValue(), 0); }, "Cannot set nil value as Action Status"},
      {[&] { workflow.SetParameters(PlistValue(), 0); },
       "Cannot set nil value as Action Parameters"},
      {[&] { workflow.SetStatus("x", 2); }, "Action Step index beyond bounds"},
      {[&] { workflow.GetOrvActionNameForStep(2); }, "Action Step index beyond bounds"},
      {[&] { workflow.GetParametersForStep(5); }, "Action Step index beyond bounds"},
      {[&] { workflow.SetStatus("x", 1); }, "Invalid parameter not satisfying: inStepIndex"},
  };
  for (const auto& row : rows) EXPECT_EQ(CallerError(row.call), row.reason);
  // The refused calls aimed at step 0 have left its name, status and parameters as they were.
  EXPECT_EQ(workflow.ActionAtIndex(0), Step("b.action", "Done", {{"k", "v"}}));
}

}  // namespace
