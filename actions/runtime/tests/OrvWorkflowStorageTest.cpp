// The store of workflow documents under a private root and user data
// folder: folders, enumerations, name queries, look-ups by identifier and
// saving.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "actions/runtime/OrvActionsError.h"
#include "actions/runtime/OrvWorkflowStorage.h"
#include "actions/runtime/tests/WorkflowFixture.h"
#include "tests/support/PrintPlistValue.h"

// Runs the shared workflow store against real files in the fixture's local and user folders. The
// tests lay out documents, call the store through Store() and compare the workflows, lists or
// files that result. What the store finds depends on the folders at the time of the call, so
// documents put down between two queries show up in the second. Failures arrive in two ways: as a
// returned NSError with a code and text, where null means success, or as a caller error whose text
// CallerError hands back.
extern char** environ;

namespace {

using actions_test::CallerError;
using actions_test::Document;
using actions_test::ExpectActionsError;
using actions_test::Step;
using orv::actions::OrvWorkflow;
using orv::actions::OrvWorkflowNames;
using orv::actions::OrvWorkflowStorage;

OrvWorkflowStorage& Store() { return OrvWorkflowStorage::SharedWorkflowStorage(); }

// A workflow without an identifier becomes "(none)" instead of being dropped, so an unexpected one
// shows up as a mismatch.
std::vector<std::string> Identifiers(std::vector<std::shared_ptr<OrvWorkflow>> workflows) {
  std::vector<std::string> ids;
  for (const auto& w : workflows) ids.push_back(w->GetWorkFlowID().value_or("(none)"));
  return ids;
}

// Folder listings come in no fixed order, so results are compared as a multiset. Unlike a set it
// keeps duplicates, so a document listed twice still fails the comparison.
std::multiset<std::string> Sorted(const std::vector<std::string>& v) {
  return {v.begin(), v.end()};
}

// A file that cannot be opened reads as an empty string, without an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program to its end; its exit status, or -1.
int RunProgram(std::vector<std::string> args) {
  // The pointers lead into the strings of `args`, which is taken by value and must stay unchanged
  // until the spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks up argv[0] along PATH and returns an error number instead of setting errno, so anything
  // but zero means that no child has to be waited for.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and counts as -1, the same as one that never
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WorkflowStorageTest : public actions_test::WorkflowFixture {
 protected:
  // Copies a sample workflow of resources/ into `folder`.
  std::string PutSample(const std::string& folder, const std::string& name) const {
    // Keeps the sample's own file name, so its extension still decides whether the store considers
    // it.
    return PutBytes(folder, name, ReadFile(std::string(ORV_SAMPLE_WORKFLOWS) + "/" + name));
  }
};

TEST_F(WorkflowStorageTest, FoldersBelowTheRootAndTheUserDataFolder) {
  // Has to come before the application folder is made below, because the mere presence of that
  // folder changes the answer for the local domain.
  EXPECT_EQ(OrvWorkflowStorage::WorkFlowFolderPathInDomain(orv::actions::kLocalDomain),
            LocalFolder());
  EXPECT_EQ(OrvWorkflowStorage::WorkFlowFolderPathInDomain(orv::actions::kUserDomain),
            UserFolder());
  // The host where the workspace finds applications comes first.
  fFolder.MakeFolder("root/Applications/orvAutomation.app");
  EXPECT_EQ(OrvWorkflowStorage::WorkFlowFolderPathInDomain(orv::actions::kLocalDomain),
            fFolder.PathOf("root/Applications/orvAutomation.app/Contents/OrvWorkflows"));
  // Without XDG_DATA_HOME the user folder falls back to .local/share under HOME, with the same
  // tail below it.
  fEnv.Unset("XDG_DATA_HOME").Set("HOME", fFolder.PathOf("home"));
  EXPECT_EQ(OrvWorkflowStorage::WorkFlowFolderPathInDomain(orv::actions::kUserDomain),
            fFolder.PathOf("home/.local/share/Orvane/Workflows"));
  // An unknown domain is a caller error, while an unknown scope, as 3 or -1 below, only gives a
  // null enumerator.
  EXPECT_EQ(CallerError([] { OrvWorkflowStorage::WorkFlowFolderPathInDomain(-32767); }),
            "No such domain exists");
  EXPECT_EQ(&Store(), &OrvWorkflowStorage::SharedWorkflowStorage());
  EXPECT_EQ(Store().WorkflowEnumeratorForScope(3), nullptr);
  EXPECT_EQ(Store().WorkflowEnumeratorForScope(-1), nullptr);
}

TEST_F(WorkflowStorageTest, EnumerationsSkipWhatIsNotAReadableDocument) {
  // The samples: a good one, a corrupt one and a nameless one, with a
  // binary document, a file of another extension and a folder beside them.
  PutSample(LocalFolder(), "StitchSaveNotify.plist");
  PutSample(LocalFolder(), "Corrupt.plist");
  PutSample(LocalFolder(), "Nameless.plist");
  // Expected in the listing below: the extension selects a file, and both the XML and the binary
  // form are read.
  Put(LocalFolder(), "Binary.plist", Document("id.binary"), kCFPropertyListBinaryFormat_v1_0);
  Put(LocalFolder(), "Other.xml", Document("id.other"));
  // A well-formed property list whose top level is an array. It has the right extension but cannot
  // be a workflow document, so it is passed over.
  PutBytes(LocalFolder(), "Array.plist", "<plist><array/></plist>");
  // MakeFolder takes a path relative to the private folder, so the leading part and its slash are
  // cut off: with a private folder "/t", "/t/x" becomes "x". A folder must be skipped even when
  // its name ends in .plist.
  fFolder.MakeFolder(LocalFolder().substr(fFolder.Path().size() + 1) + "/Folder.plist");
  Put(UserFolder(), "Mine.plist", Document("id.mine"));

  // Seven entries lie in the local folder and three come back. The nameless sample is among them:
  // an enumeration does not ask for a name, whereas the name queries leave it out.
  EXPECT_EQ(Sorted(Identifiers(Store().LocalWorkflowEnumerator()->AllObjects())),
            (std::multiset<std::string>{"com.orv.workflow.StitchSaveNotify",
                                        "com.orv.workflow.Nameless", "id.binary"}));
  EXPECT_EQ(Identifiers(Store().UserWorkflowEnumerator()->AllObjects()),
            std::vector<std::string>{"id.mine"});
  // Both: the user's first.
  std::unique_ptr<orv::actions::OrvWorkflowEnumerator> all = Store().AllWorkflowEnumerator();
  std::shared_ptr<OrvWorkflow> first = all->NextObject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWorkFlowID(), "id.mine");
  EXPECT_EQ(first->FileName(), "Mine.plist");
  // AllObjects gives what is left, not the whole: four documents in both folders, less the one
  // taken by NextObject, make three. It also uses the enumerator up, which the next two checks
  // rely on.
  EXPECT_EQ(all->AllObjects().size(), 3u);
  EXPECT_EQ(all->NextObject(), nullptr);
  EXPECT_TRUE(all->AllObjects().empty());

  // The sample reads as the stitch, save and notify steps.
  std::shared_ptr<OrvWorkflow> sample;
  // The result comes through the second argument. Both checks are ASSERTs because the lines below
  // dereference the sample and index its steps.
  ASSERT_EQ(Store().GetLocalWorkflowWithID("com.orv.workflow.StitchSaveNotify", sample), nullptr);
  ASSERT_EQ(sample->CountOfActionsInWorkflow(), 3u);
  const char* steps[] = {"stitchbundle.action", "panosaver.action", "studionotice.action"};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(sample->GetOrvActionNameForStep(i), PlistValue(steps[i]));

  // An enumerator of listed files passes over other extensions too.
  orv::actions::OrvWorkflowEnumerator listed(
      {LocalFolder() + "/Other.xml", LocalFolder() + "/Binary.plist"});
  // Two paths go in and one workflow comes out, so naming a file explicitly does not get it past
  // the extension check.
  EXPECT_EQ(Identifiers(listed.AllObjects()), std::vector<std::string>{"id.binary"});
  EXPECT_EQ(orv::actions::OrvWorkflowEnumerator().NextObject(), nullptr);
}

TEST_F(WorkflowStorageTest, NameQueriesTable) {
  using Query = std::function<std::shared_ptr<NSError>(OrvWorkflowNames&, int)>;
  // The queries take different class arguments, so each is wrapped to one signature and can run
  // from the same loops and table. Scope 0 is the local folder, 1 the user's and 2 both.
  const Query ofClass = [](OrvWorkflowNames& out, int scope) {
    return Store().GetWorkflowNamesOfClass("Panorama", out, scope);
  };
  const Query ofAny = [](OrvWorkflowNames& out, int scope) {
    return Store().GetWorkflowNamesOfAnyClasses({"Scan", "Panorama"}, out, scope);
  };
  const Query ofAll = [](OrvWorkflowNames& out, int scope) {
    return Store().GetWorkflowNamesOfAllClasses({"Panorama", "Photo"}, out, scope);
  };
  // With no class asked for, the condition holds for any document, so this lists every one that
  // has both a name and an identifier.
  const Query ofEvery = [](OrvWorkflowNames& out, int scope) {
    return Store().GetWorkflowNamesOfAllClasses({}, out, scope);
  };

  // No document file in either folder: the error 4, three lists of nothing.
  for (const Query& query : {ofClass, ofAny, ofAll, ofEvery}) {
    // The lists start out filled, so finding them absent afterwards shows that the query cleared
    // them and did not merely leave them alone.
    OrvWorkflowNames out{{{"stale"}}, {{"stale"}}, {{"stale"}}};
    ExpectActionsError(query(out, 2), 4, "Workflows not available in users system");
    EXPECT_FALSE(out.names || out.descriptions || out.identifiers);
  }
  // A corrupt document still counts as a document file.
  PutSample(LocalFolder(), "Corrupt.plist");
  {
    OrvWorkflowNames out;
    EXPECT_EQ(ofClass(out, 2), nullptr);
    // Present but empty lists mean that document files exist and none matched; absent lists go
    // with the error 4. A caller has to tell the two apart.
    ASSERT_TRUE(out.names && out.descriptions && out.identifiers);
    EXPECT_TRUE(out.names->empty() && out.descriptions->empty() && out.identifiers->empty());
  }

  PutSample(LocalFolder(), "StitchSaveNotify.plist");
  PutSample(LocalFolder(), "Nameless.plist");
  Put(LocalFolder(), "Both.plist",
      Document("id.both", "Both", PlistValue::Array{"Photo", "Panorama"}));
  Put(UserFolder(), "Scan.plist", Document("id.scan", "Scan", PlistValue::Array{"Scan"}));
  // Has no identifier, so it appears in no row below, although its class matches "of any" and the
  // user folder is searched. Leaving such documents out whole keeps the three lists the same
  // length.
  Put(UserFolder(), "NoId.plist", Document(PlistValue(), "NoId", PlistValue::Array{"Scan"}));

  // For example, "of any" asks for Scan or Panorama: id.scan matches by the first and id.both by
  // the second. "Of all" asks for Panorama and Photo together, which leaves id.both alone. A scope
  // that does not exist still succeeds, with empty lists and not the error 4.
  const struct {
    const char* what;
    Query query;
    int scope;
    std::multiset<std::string> identifiers;
  } rows[] = {
      {"of a class, both", ofClass, 2, {"com.orv.workflow.StitchSaveNotify", "id.both"}},
      {"of a class, user", ofClass, 1, {}},
      {"of a class, local", ofClass, 0, {"com.orv.workflow.StitchSaveNotify", "id.both"}},
      {"of any", ofAny, 2, {"com.orv.workflow.StitchSaveNotify", "id.both", "id.scan"}},
      {"of all", ofAll, 2, {"id.both"}},
      {"of all of none", ofEvery, 2, {"com.orv.workflow.StitchSaveNotify", "id.both", "id.scan"}},
      {"of all of none, user", ofEvery, 1, {"id.scan"}},
      {"no such scope", ofEvery, 5, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    OrvWorkflowNames out;
    EXPECT_EQ(row.query(out, row.scope), nullptr);
    ASSERT_TRUE(out.names && out.descriptions && out.identifiers);
    EXPECT_EQ(Sorted(*out.identifiers), row.identifiers);
    // The lists are parallel: entry i of each belongs to the same workflow. Equal lengths are
    // asserted first because the loop indexes all three with one counter.
    ASSERT_EQ(out.names->size(), out.identifiers->size());
    ASSERT_EQ(out.descriptions->size(), out.identifiers->size());
    for (std::size_t i = 0; i < out.identifiers->size(); ++i) {
      // Entries are picked by identifier and not by position, as their order is not fixed.
      if ((*out.identifiers)[i] == "id.both") {
        EXPECT_EQ((*out.names)[i], "Both");
        EXPECT_EQ((*out.descriptions)[i], "Description");
      }
      if ((*out.identifiers)[i] == "com.orv.workflow.StitchSaveNotify") {
        EXPECT_EQ((*out.names)[i], "Stitch a panorama");
      }
    }
  }
}

TEST_F(WorkflowStorageTest, LookUpByIdentifierFindsTheUsersFirst) {
  Put(LocalFolder(), "Local.plist", Document("id.same", "Local"));
  Put(UserFolder(), "User.plist", Document("id.same", "User"));
  Put(LocalFolder(), "Other.plist", Document("id.other", "Other"));
  std::shared_ptr<OrvWorkflow> found;
  ASSERT_EQ(Store().GetWorkflowWithID("id.same", found), nullptr);
  EXPECT_EQ(found->GetLocalizedDisplayableName(), "User");
  // The same identifier now gives the other document: the local look-up never considers the user's
  // folder, even when a match lies there.
  ASSERT_EQ(Store().GetLocalWorkflowWithID("id.same", found), nullptr);
  EXPECT_EQ(found->GetLocalizedDisplayableName(), "Local");
  EXPECT_EQ(found->FileName(), "Local.plist");
  ASSERT_EQ(Store().GetWorkflowWithID("id.other", found), nullptr);
  EXPECT_EQ(found->GetLocalizedDisplayableName(), "Other");
  // "id.sam" is the beginning of a stored identifier, so only a whole match counts. "../id.same"
  // shows that the text is compared and not followed as a path.
  for (const char* missing : {"id.none", "id.sam", "", "../id.same"}) {
    // Starts as a real object, so the null below proves that a failed look-up resets the result.
    found = std::make_shared<OrvWorkflow>();
    ExpectActionsError(Store().GetWorkflowWithID(missing, found), 4,
                       "Workflow with given ID not available");
    EXPECT_EQ(found, nullptr);
  }
}

TEST_F(WorkflowStorageTest, SavesAsTheIdentifierWithPlistAndReadsBackEqual) {
  // The folder has to exist beforehand: saving into a missing one fails with the error 3, as the
  // failure test shows.
  fFolder.MakeFolder("data/Orvane/Workflows");
  const PlistValue::Dictionary document = Document(
      "com.orv.saved", "Saved", PlistValue::Array{"Panorama", "Photo"},
      PlistValue::Array{Step("stitchbundle.action", "Ready", {{"Quality", 0.8}, {"On", true}}),
                        Step("panosaver.action")});
  OrvWorkflow workflow(document);
  ASSERT_EQ(Store().SaveWorkflow(workflow, false), nullptr);
  // Saving records the file name on the workflow it was given.
  EXPECT_EQ(workflow.FileName(), "com.orv.saved.plist");
  const std::string path = UserFolder() + "/com.orv.saved.plist";
  EXPECT_EQ(OrvWorkflowStorage::SavePathForWorkflow(workflow), path);
  // With position 0, rfind can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(ReadFile(path).rfind("<?xml", 0), 0u);  // written as XML

  // Listed, and read back equal, also after plistutil turned it binary.
  std::shared_ptr<OrvWorkflow> back;
  ASSERT_EQ(Store().GetWorkflowWithID("com.orv.saved", back), nullptr);
  EXPECT_EQ(back->Document(), document);
  EXPECT_EQ(back->GetLocalizedDisplayableName(), "Saved");
  // Needs plistutil on the PATH; if it cannot be started, RunProgram gives -1 and the test stops
  // here. The copy ends in .bin, so it is read by its path and not through the store.
  ASSERT_EQ(RunProgram({"plistutil", "-i", path, "-o", path + ".bin", "-f", "bin"}), 0);
  std::shared_ptr<OrvWorkflow> binary = OrvWorkflow::WorkflowWithContentsOfFile(path + ".bin");
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(binary->Document(), document);

  // An identifier already ending in ".plist" is the name as it is.
  OrvWorkflow named(Document("named.plist"));
  ASSERT_EQ(Store().SaveWorkflow(named, false), nullptr);
  EXPECT_EQ(named.FileName(), "named.plist");
  EXPECT_TRUE(std::filesystem::exists(UserFolder() + "/named.plist"));
  EXPECT_FALSE(std::filesystem::exists(UserFolder() + "/named.plist.plist"));
}

TEST_F(WorkflowStorageTest, ReplaceFlagAndAtomicReplacement) {
  fFolder.MakeFolder("data/Orvane/Workflows");
  const std::string path = Put(UserFolder(), "id.kept.plist", Document("id.kept", "Old"));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  OrvWorkflow workflow(Document("id.kept", "New"));
  // Without the replace flag an existing file is kept and the call still returns null, so the
  // result alone does not say whether anything was written.
  EXPECT_EQ(Store().SaveWorkflow(workflow, false), nullptr);
  EXPECT_EQ(OrvWorkflow::WorkflowWithContentsOfFile(path)->GetLocalizedDisplayableName(), "Old");

  // A reader holding the old file keeps reading it whole: the new one is
  // another file renamed over it, and nothing is left beside it.
  std::ifstream reader(path, std::ios::binary);
  ASSERT_EQ(Store().SaveWorkflow(workflow, true), nullptr);
  EXPECT_EQ(OrvWorkflow::WorkflowWithContentsOfFile(path)->GetLocalizedDisplayableName(), "New");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The open reader keeps the old file's inode in use, so the new file cannot be given the same
  // number. Equal numbers would mean that the file was rewritten in place.
  EXPECT_NE(after.st_ino, before.st_ino);
  const std::string old(std::istreambuf_iterator<char>(reader), {});
  EXPECT_NE(old.find("Old"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(UserFolder()))
    left.push_back(entry.path().filename());
  // Lists the whole folder, so a temporary file left behind by the save would appear here.
  EXPECT_EQ(left, std::vector<std::string>{"id.kept.plist"});
}

TEST_F(WorkflowStorageTest, SaveFailuresAndCallerErrors) {
  // Identifiers that are not a plain file name: the error 3, nothing written.
  fFolder.MakeFolder("data/Orvane/Workflows");
  // Separators are refused wherever they stand, and so are two dots together: "a..b" fails
  // although it could not leave the folder.
  for (const char* identifier : {"", "a/b", "..", "../x", "a..b", "/abs", "x/"}) {
    SCOPED_TRACE(identifier);
    OrvWorkflow workflow(Document(identifier));
    ExpectActionsError(Store().SaveWorkflow(workflow, true), 3,
                       "System Error.Could not save given workflow");
  }
  EXPECT_TRUE(std::filesystem::is_empty(UserFolder()));

  // A document a property list cannot hold, a folder that is a file, no
  // folder at all: the error 3.
  OrvWorkflow good(Document("id.good"));
  // Removes only the last folder; its parent stays, so that a plain file can take the folder's
  // name in the next case.
  std::filesystem::remove_all(UserFolder());
  ExpectActionsError(Store().SaveWorkflow(good, true), 3,
                     "System Error.Could not save given workflow");
  PutBytes(fFolder.PathOf("data/Orvane"), "Workflows", "a file");
  ExpectActionsError(Store().SaveWorkflow(good, true), 3,
                     "System Error.Could not save given workflow");

  // A missing identifier is a caller error, unlike the empty one above, which comes back as the
  // error 3. A workflow without any document is treated the same way.
  EXPECT_EQ(CallerError([] {
              OrvWorkflow anonymous(Document(PlistValue()));
              Store().SaveWorkflow(anonymous, true);
            }),
            "Workflow is not assigned an unique identifier.Cannot save Workflow as unique ID is "
            "not set");
  EXPECT_EQ(CallerError([] {
              OrvWorkflow none;
              Store().SaveWorkflow(none, true);
            }),
            "Workflow is not assigned an unique identifier.Cannot save Workflow as unique ID is "
            "not set");
  // Both have to go, since HOME alone would still give a user folder. `good` has an identifier, so
  // the call gets as far as the missing path.
  fEnv.Unset("XDG_DATA_HOME").Unset("HOME");
  EXPECT_EQ(CallerError([&] { Store().SaveWorkflow(good, true); }),
            "Path information not available to save workflow");
}

}  // namespace
