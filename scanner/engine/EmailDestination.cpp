/*
 * Builds a script text for one of four mail programs, then starts the launch table's program for
 * that creator with an argument vector. A builder fills one pending record shared by the whole
 * process: the script plus the unescaped pages, subject, recipient and body. ExecuteEmailScript
 * takes that record, empties it and makes the arguments from the unescaped values; of the script
 * it checks only that there is one. A build must therefore come right before its execution, since
 * another build replaces the record. LaunchEMail does both steps in turn.
 */
#include "scanner/engine/EmailDestination.h"

#include "platform/launch/LaunchTable.h"
#include "platform/launch/Processes.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/UtilsQRN.h"

#include <sys/wait.h>

namespace {

// Answers four cases alike: no launch table row, a program that cannot be run, a failed spawn, and
// a child that did not exit normally.
constexpr OSErr kStartRefused = -43;
constexpr OSErr kNoScript = -1753;  // errOSACantCreate

// The script built last, and what its execution needs.
struct Pending {
  // An empty script marks the whole record as empty: ExecuteEmailScript then refuses to start
  // anything.
  std::string script;
  OSType creator = 0;
  std::vector<std::string> pages;
  std::string subject, recipient, body;
};
// The one record, made on first use. Nothing locks it, so builders and execution must stay on one
// thread.
Pending& ThePending() {
  static Pending pending;
  return pending;
}
int gMailWaitMs = 5000;

using Builder = OSErr (*)(std::size_t*, CFURLRef, int, const std::string&, const std::string&,
                          const std::string&, bool);

// Starts the script text of `creator`: the pending parameters kept.
std::string& Begin(OSType creator, CFURLRef file, int count, const std::string& subject,
                   const std::string& recipient, const std::string& body) {
  Pending& p = ThePending();
  // Clears the former build first, so no page or text of it can reach the next message. The object
  // itself stays in place, which keeps the returned script reference valid while the builder
  // appends.
  p = Pending{};
  p.creator = creator;
  // Holds one entry per page, an empty one where no path could be had. ExecuteEmailScript skips
  // the empty ones.
  p.pages = handoff::PagePaths(file, count);
  p.subject = subject;
  p.recipient = recipient;
  p.body = body;
  return p.script;
}

// A caller that needs no length may pass null; the script stays in the record either way.
OSErr End(std::size_t* length) {
  if (length) *length = ThePending().script.size();
  return noErr;
}

// Escapes first and adds the outer quotes after, so the outer pair is not escaped itself: say "hi"
// becomes "say \"hi\"".
std::string Quoted(const std::string& text) {
  return std::string("\"").append(handoff::Escape(text)).append("\"");
}

}  // namespace

std::size_t EmailDestination::AddString(std::string& destination, const std::string& text) {
  destination += text;
  return text.size();
}

const std::string& EmailDestination::ScriptText() { return ThePending().script; }
void EmailDestination::SetMailWaitMs(int milliseconds) { gMailWaitMs = milliseconds; }
int EmailDestination::MailWaitMs() { return gMailWaitMs; }

OSErr EmailDestination::BuildOSXMailScriptJaguar(std::size_t* length, CFURLRef file, int count,
                                                 const std::string& subject,
                                                 const std::string& recipient,
                                                 const std::string& body, bool send) {
  std::string& t = Begin(kMail, file, count, subject, recipient, body);
  // Script lines end in \r, not \n. This script takes the pages as slash-separated paths; the
  // other three builders convert them with HFSPath.
  AddString(t, "set fileList to {}\r");
  for (const std::string& page : ThePending().pages)
    AddString(t, "set fileList to fileList & {" + Quoted(page) + "}\r");
  AddString(t, "tell application \"Mail\"\r");
  AddString(t, "set bodyvar to return & return & " + Quoted(body) + "\r");
  AddString(t, "set subjectvar to " + Quoted(subject) + "\r");
  AddString(t,
            "set newMessage to make new outgoing message with properties {subject:subjectvar, "
            "content:bodyvar & return & return}\r");
  // The two closing "end tell" lines leave the content and message blocks but not the Mail block,
  // so that a "send" after them is still addressed to Mail.
  for (const char* line :
       {"tell newMessage\r", "set visible to true\r", "tell content\r",
        "repeat with aFile in fileList\r",
        "make new attachment with properties {file name:aFile} at after the last paragraph\r",
        "end repeat\r", "end tell\r", "end tell\r"})
    AddString(t, line);
  // The send flag shapes the script text only; it is not kept in the pending record.
  if (send) AddString(t, "send newMessage\r");
  AddString(t, "end tell\ractivate\r");
  return End(length);
}

OSErr EmailDestination::BuildEntourageScript(std::size_t* length, CFURLRef file, int count,
                                             const std::string& subject,
                                             const std::string& recipient, const std::string& body,
                                             bool send) {
  std::string& t = Begin(kEntourage, file, count, subject, recipient, body);
  AddString(t, "set attachList to {} as list\r");
  for (const std::string& page : ThePending().pages) {
    // The path needs the colon form here, as "as alias" is applied to a string such as
    // "Startup:tmp:scan.pdf".
    AddString(t, "set theAlias to " + Quoted(handoff::HFSPath(page)) + " as alias\r");
    AddString(t, "set attachList to attachList & {theAlias}\r");
  }
  AddString(t, "tell application \"Microsoft Entourage\"\ractivate\r");
  AddString(t,
            "set theMsg to make new draft window with properties {attachment:attachList, "
            "subject:" +
                Quoted(subject) + ", recipient:" + Quoted(recipient) + ", content:" + Quoted(body) +
                "}\r");
  if (send) AddString(t, "send theMsg\r");
  AddString(t, "end tell\r");
  return End(length);
}

OSErr EmailDestination::BuildAOLScript(std::size_t* length, CFURLRef file, int count,
                                       const std::string& subject, const std::string& recipient,
                                       const std::string& body, bool send) {
  std::string& t = Begin(kAOL, file, count, subject, recipient, body);
  for (const std::string& page : ThePending().pages) {
    AddString(t, "property filename : " + Quoted(handoff::HFSPath(page)) + "\r");
    AddString(t, "set msg to " + Quoted(body) + "\r");
  }
  AddString(t, "set varFile to alias filename\r");
  AddString(t, "tell application \"AOL\"\ractivate\r");
  AddString(t, "set theMsg to make new document with properties {kind:mail, name:" +
                   Quoted(subject) + "}\r");
  AddString(t, "set mailref to mailer of theMsg\r");
  AddString(t, "make new addressee at beginning of mailref with properties {name:" +
                   Quoted(recipient) + ", kind:regular}\r");
  AddString(t, "set text of theMsg to msg\r");
  AddString(t, "make new attachment at end of theMsg with properties {local file:varFile}\r");
  if (send) AddString(t, "SendLetter theMsg\r");
  AddString(t, "end tell\r");
  return End(length);
}

OSErr EmailDestination::BuildEudoraScript(std::size_t* length, CFURLRef file, int count,
                                          const std::string& subject, const std::string& recipient,
                                          const std::string& body, bool send) {
  std::string& t = Begin(kEudora, file, count, subject, recipient, body);
  AddString(t, "set attachList to {} as list\r");
  for (const std::string& page : ThePending().pages) {
    AddString(t, "set theAlias to " + Quoted(handoff::HFSPath(page)) + " as alias\r");
    AddString(t, "set attachList to attachList & {theAlias}\r");
  }
  // Set before the Eudora block opens, so that the lines inside it only refer to the variables.
  AddString(t, "set theSubject to " + Quoted(subject) + "\r");
  AddString(t, "set sendTo to " + Quoted(recipient) + "\r");
  AddString(t, "set theBody to " + Quoted(body) + "\r");
  for (const char* line :
       {"tell application \"Eudora\"\r",
        "make message at end of mailbox \"out\" of mail folder \"\"\r",
        "set field \"Subject\" of (message \"\") to theSubject\r",
        "set field \"to\" of (message \"\") to sendTo\r", "set body of (message \"\") to theBody\r",
        "attach to message 0 documents attachList\r"})
    AddString(t, line);
  if (send) {
    // Queuing alone leaves the message waiting; the connect line after it starts the sending.
    AddString(t, "queue message 0\r");
    AddString(t, "connect with sending without checking\r");
  }
  AddString(t, "end tell\r");
  return End(length);
}

OSErr EmailDestination::ExecuteEmailScript(std::size_t length) {
  // Copies the record and empties it before any check, so a script runs at most once: a second
  // call answers -1753, and so does a call with length 0, which still discards the script.
  Pending p = ThePending();
  ThePending() = Pending{};
  if (p.script.empty() || length == 0) return kNoScript;
  const auto row = orv::launch::ApplicationForCreator(p.creator);
  if (!row || !orv::launch::IsProgram(row->program)) return kStartRefused;
  // The program's name comes first, then the table's own arguments, then the options. With subject
  // "Hi" and one page /tmp/a.pdf the list ends in --subject, Hi, --attach, /tmp/a.pdf. Each value
  // is an element of its own, so spaces and quotes need no escaping.
  std::vector<std::string> argv = {row->program};
  argv.insert(argv.end(), row->arguments.begin(), row->arguments.end());
  if (!p.subject.empty()) argv.insert(argv.end(), {"--subject", p.subject});
  if (!p.body.empty()) argv.insert(argv.end(), {"--body", p.body});
  for (const std::string& page : p.pages)
    if (!page.empty()) argv.insert(argv.end(), {"--attach", page});
  // A recipient beginning with '-' would be read as an option, so it is left out and the message
  // opens without it.
  if (!p.recipient.empty() && p.recipient[0] != '-') argv.push_back(p.recipient);
  pid_t pid = 0;
  if (orv::launch::SpawnWaitable(row->program, argv, &pid) != noErr) return kStartRefused;
  int status = 0;
  // Still running after the wait counts as success. The child is then released instead of being
  // waited for any longer.
  if (!orv::launch::WaitForChild(pid, gMailWaitMs, &status)) {
    orv::launch::ReleaseChild(pid);  // the mail program may hold it open
    return noErr;
  }
  // An exit status of 0 equals noErr; a status of 3 is returned as 3.
  return WIFEXITED(status) ? static_cast<OSErr>(WEXITSTATUS(status)) : kStartRefused;
}

void EmailDestination::LaunchEMail(OSType creator, CFURLRef file, int count) {
  const auto row = orv::launch::ApplicationForCreator(creator);
  // Starts the application only when its row has no command and no process of that creator is
  // found. This comes before the switch, so it also applies to creators that have no builder.
  if (row && !row->command && UtilsQRN::FindRunningProcess(nullptr, creator, nullptr) != noErr)
    CAccessPrefs::GetPrefs().LaunchTheApp(creator, nullptr);
  Builder build = nullptr;
  switch (creator) {
    case kAOL:
      build = BuildAOLScript;
      break;
    case kEudora:
      build = BuildEudoraScript;
      break;
    case kEntourage:
      build = BuildEntourageScript;
      break;
    case kMail:
      build = BuildOSXMailScriptJaguar;
      break;
    default:
      return;
  }
  std::size_t length = 0;
  // The empty texts make ExecuteEmailScript leave out --subject, --body and the recipient, so
  // beyond the table's arguments only the --attach pairs are passed.
  if (build(&length, file, count, "", "", "", false) == noErr) ExecuteEmailScript(length);
}
