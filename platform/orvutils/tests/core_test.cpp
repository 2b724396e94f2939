/*
 * Checks the low-level support functions: allocation, string hashing, critical regions and thread
 * registration. The first three tests use local data and stand alone. The last works on the
 * process-wide AThreadController, so it removes each thread name it has added by waiting for it.
 */
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/OrvCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

TEST(OrvGlobalAlloc, GivesWritableAlignedBlocksAndFreesNull) {
  // Size 0 is included because it too must give a block that is not null and can be freed.
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(24), std::size_t(4096)}) {
    void* block = OrvGlobalAlloc(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0xab, size);
    OrvGlobalFree(block, 0);
  }
  OrvGlobalFree(nullptr, 0);
}

TEST(StringHash, EqualTextEqualHashDistinctClassNamesDiffer) {
  // Many names differ by a short prefix or one inner word, and "a" and "b" by a single character.
  // The empty string takes part as well.
  const char* names[] = {"AStatusInterpreter",
                         "AZMFStatusInterpreter",
                         "ATVXRenderer",
                         "ATVXTarnwickRenderer",
                         "APCLServer",
                         "ATVXPCLServer",
                         "APrinterInformation",
                         "ATVXPrinterInformation",
                         "ATVXTarnwickPrinterInformation",
                         "AZMFPrinterStatus",
                         "AInstallableOptionsUpdater",
                         "AIOInterface",
                         "AIOBufferedInterface",
                         "AIOUSBInterface",
                         "AIORendezvousInterface",
                         "AIOVessikInterface",
                         "AIOBluetoothInterface",
                         "a",
                         "b",
                         ""};
  std::set<std::uint32_t> hashes;
  for (const char* name : names) {
    // The same characters at another address, so a hash of the pointer in place of the text would
    // fail.
    std::string copy(name);
    EXPECT_EQ(StringHash(name), StringHash(copy.c_str())) << name;
    hashes.insert(StringHash(name));
  }
  // The set drops duplicates, so any collision among the 20 names would leave it smaller than the
  // table.
  EXPECT_EQ(hashes.size(), std::size(names));
  EXPECT_EQ(StringHash(nullptr), StringHash(""));
}

TEST(CriticalRegion, LeavesTheWordAtZeroAndIsReenterable) {
  // Zero means that nobody is inside. The word must be non-zero between begin and end, and back at
  // zero before the next entry.
  std::int32_t word = 0;
  __begin_critical_region(&word);
  EXPECT_NE(word, 0);
  __end_critical_region(&word);
  EXPECT_EQ(word, 0);
  {
    // The guard enters in its constructor and leaves at the closing brace, so the word is zero
    // again just after the block.
    ACriticalRegion region(&word);
    EXPECT_NE(word, 0);
  }
  EXPECT_EQ(word, 0);
  // The same calls have to accept an unsigned word as well.
  std::uint32_t unsignedWord = 0;
  __begin_critical_region(&unsignedWord);
  __end_critical_region(&unsignedWord);
  EXPECT_EQ(unsignedWord, 0u);
}

// Registration builds the thread support once: a second call keeps the same
// controller with the threads it knows, and the main thread stays an
// ordinary thread that is never cancelled.
TEST(OrvRegisterThread, CanBeCalledMoreThanOnce) {
  __orv_register_thread();
  AThreadController& controller = AThreadController::Instance();
  controller.CreateThread("registered-before", [] {});
  __orv_register_thread();
  EXPECT_EQ(&AThreadController::Instance(), &controller);
  // The name is still taken, which proves that the second registration kept the list of threads.
  EXPECT_THROW(controller.CreateThread("registered-before", [] {}), AOrvBadParameterException);
  EXPECT_NO_THROW(AThread::TestCancel());
  EXPECT_NO_THROW(AThread::Sleep(0));
  controller.WaitForThreadToEnd("registered-before");  // never started: forgotten at once
  EXPECT_FALSE(controller.IsRunning("registered-before"));
  // The main thread takes no name among the library's threads.
  for (const char* name : {"main", "Main", ""}) {
    EXPECT_NO_THROW(controller.CreateThread(name, [] {})) << name;
    // Removes the name again, so the shared controller is left without it.
    controller.WaitForThreadToEnd(name);
  }
}
