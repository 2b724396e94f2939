// Answers from anywhere into the application's structures, for each DAT:
// a record, a payload and an image count, copied as the data source copies
// them. Nothing is written beyond a structure or the application's buffer,
// and every handle given is the application's to free().
#include "twain/TripletData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace orv::twainsource;

namespace {

struct Kind {
  TW_UINT32 dg;
  TW_UINT16 dat;
};
// The first input byte picks an entry modulo the table's length: with 16 entries, 17 gives entry
// 1, DAT_EVENT. Adding or moving entries changes what a saved input exercises.
constexpr Kind kKinds[] = {
    {DG_CONTROL, DAT_CAPABILITY},     {DG_CONTROL, DAT_EVENT},
    {DG_CONTROL, DAT_IDENTITY},       {DG_CONTROL, DAT_PENDINGXFERS},
    {DG_CONTROL, DAT_SETUPMEMXFER},   {DG_CONTROL, DAT_SETUPFILEXFER},
    {DG_CONTROL, DAT_SETUPFILEXFER2}, {DG_CONTROL, DAT_STATUS},
    {DG_CONTROL, DAT_USERINTERFACE},  {DG_CONTROL, DAT_XFERGROUP},
    {DG_IMAGE, DAT_IMAGEINFO},        {DG_IMAGE, DAT_IMAGELAYOUT},
    {DG_IMAGE, DAT_IMAGEMEMXFER},     {DG_IMAGE, DAT_IMAGENATIVEXFER},
    {DG_IMAGE, DAT_PALETTE8},         {DG_IMAGE, DAT_IMAGEFILEXFER},
};
constexpr TW_UINT16 kMessages[] = {MSG_GET, MSG_SET, MSG_GETCURRENT, MSG_RESET, MSG_PROCESSEVENT};

constexpr std::size_t kGuard = 64;
// Nonzero, so that stray zeroes written into a guard show up as well.
constexpr std::uint8_t kFill = 0xa5;

// The folders and file MakeImageFile made, removed at exit.
char gFolder[] = "/tmp/orv-answer-fuzz.XXXXXX";
std::string gOwn;

// Works from the inside out, since rmdir removes only empty folders.
void RemoveImageFile() {
  ::unlink((gOwn + "/.TwainImage").c_str());
  ::rmdir(gOwn.c_str());
  ::rmdir(gFolder);
}

// A private folder with a ".TwainImage" of 4096 bytes, made once.
void MakeImageFile() {
  // The fuzzer calls the entry point many times in one process. The flag is set before the work,
  // so a failed attempt is not repeated.
  static bool made = false;
  if (made) return;
  made = true;
  // mkdtemp writes the final name over the X's, which is why gFolder is a writable array.
  if (::mkdtemp(gFolder) == nullptr) return;
  ::setenv("TMPDIR", gFolder, 1);
  gOwn = std::string(gFolder) + "/orv-" + std::to_string(::geteuid());
  ::mkdir(gOwn.c_str(), 0700);
  // Registered before the file is opened, so the folders go even if that fails.
  std::atexit(RemoveImageFile);
  const int fd = ::open((gOwn + "/.TwainImage").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  std::uint8_t bytes[4096];
  // The cast keeps the low byte, so the pattern 0 to 255 repeats 16 times.
  for (std::size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = std::uint8_t(i);
  if (::write(fd, bytes, sizeof(bytes)) != ssize_t(sizeof(bytes))) std::abort();
  ::close(fd);
}

// Reads the low byte first, whatever the host's order: 01 02 00 00 gives 513.
std::uint32_t Word(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

bool Intact(const std::uint8_t* from, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (from[i] != kFill) return false;
  return true;
}

}  // namespace

// Input bytes: 0 the kind, 1 the message, 2 the result, 3 to 6 the claimed size, 7 to 10 the image
// count, 11 the buffer length, 12 the name room, and the payload from 13 on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeImageFile();
  if (size < 14) return 0;
  const Kind kind = kKinds[data[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
  const TW_UINT16 msg = kMessages[data[1] % (sizeof(kMessages) / sizeof(kMessages[0]))];
  TripletReply reply;
  reply.record.Result = TW_UINT16(data[2] % 10);
  // Any 32-bit value, with no tie to the payload's real length.
  reply.record.sizeofpData = Word(data + 3);
  reply.imageCount = Word(data + 7);
  // At most 255, so the length told to CopyAnswer stays within the buffer's 256 bytes before the
  // guard.
  const std::size_t callerLength = data[11];
  const std::size_t nameRoom = data[12] % 40;
  reply.data.assign(data + 13, data + std::min<std::size_t>(size, 13 + 1000));

  // The application's structure (the largest is TW_PALETTE8) and buffer,
  // each followed by a guard.
  alignas(8) std::uint8_t structure[sizeof(TW_PALETTE8) + kGuard];
  alignas(8) std::uint8_t buffer[256 + kGuard];
  // Zeroes leave the handles null, so the free() calls at the end are harmless when no handle was
  // given.
  std::memset(structure, 0, sizeof(TW_PALETTE8));
  std::memset(structure + sizeof(TW_PALETTE8), kFill, kGuard);
  // Filled whole, not just its guard, because the permitted part varies with the input.
  std::memset(buffer, kFill, sizeof(buffer));
  if (kind.dat == DAT_IMAGEMEMXFER) {
    auto* strip = reinterpret_cast<TW_IMAGEMEMXFER*>(structure);
    strip->Memory.TheMem = buffer;
    strip->Memory.Length = TW_UINT32(callerLength);
  } else if (kind.dat == DAT_SETUPFILEXFER2) {
    auto* setup = reinterpret_cast<TW_SETUPFILEXFER2*>(structure);
    setup->FileName = buffer;
  }

  TW_UINT16 code = 0;
  CopyAnswer(kind.dg, kind.dat, msg, structure, reply, nameRoom, &code);

  if (!Intact(structure + sizeof(TW_PALETTE8), kGuard)) std::abort();
  // With a strip length of 200, bytes 200 to 319 must be unchanged. For kinds that are given no
  // buffer the room is 0 and all 320 bytes are checked.
  const std::size_t bufferRoom = kind.dat == DAT_IMAGEMEMXFER     ? callerLength
                                 : kind.dat == DAT_SETUPFILEXFER2 ? nameRoom
                                                                  : 0;
  if (!Intact(buffer + bufferRoom, sizeof(buffer) - bufferRoom)) std::abort();
  if (kind.dat == DAT_IMAGENATIVEXFER) {
    // For this kind the structure is itself the handle, not a record holding one.
    std::free(*reinterpret_cast<TW_HANDLE*>(structure));
  } else if (kind.dat == DAT_CAPABILITY) {
    std::free(reinterpret_cast<TW_CAPABILITY*>(structure)->hContainer);
  }
  return 0;
}
