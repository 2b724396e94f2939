// File mapping as memory blocks behind pseudo handles (several at once, each
// freed by its own unmap, nothing on disk), virtual memory's reserve, commit
// and release, and the small checks.
#include <gtest/gtest.h>

#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Memory.h"
#include "platform/win32compat/Win32Misc.h"
#include "tests/support/TempFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The mapping record the Win32 emulation once kept: it must never appear.
struct NoMappingRecord {
  // A file already there from elsewhere must not fail the test, so its state is noted first and
  // compared when the record goes out of scope. Tests therefore declare the record before any
  // mapping call.
  NoMappingRecord() { fExisted = ::lstat("/tmp/fma.tmp", &fBefore) == 0; }
  ~NoMappingRecord() {
    struct stat after;
    const bool exists = ::lstat("/tmp/fma.tmp", &after) == 0;
    EXPECT_EQ(exists, fExisted);
    if (exists && fExisted) {
      EXPECT_EQ(after.st_mtim.tv_nsec, fBefore.st_mtim.tv_nsec);
    }
  }
  bool fExisted = false;
  struct stat fBefore {};
};

std::uintptr_t Value(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Each block is looked up by its handle or by its own address, so several can live side by side
// and be freed in any order.
TEST(Win32MappingTest, AnonymousMappingsLiveTogetherBehindPseudoHandles) {
  NoMappingRecord record;
  std::vector<HANDLE> handles;
  std::vector<unsigned char*> blocks;
  for (DWORD size : {16u, 1000u, 3u}) {
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_GE(Value(mapping), 0xDEAD0000u);
    EXPECT_LE(Value(mapping), 0xDEADFFFFu);
    // A view size of 0 asks for the whole mapping.
    auto* block = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(block, nullptr);
    for (DWORD i = 0; i < size; ++i) EXPECT_EQ(block[i], 0) << i;
    // The last byte marks each block and proves that its full size can be written. 16 and 3 are
    // read back below; 1000 would be stored as 232.
    block[size - 1] = static_cast<unsigned char>(size);
    // Closing the handle leaves the block alive: the bytes are read after this, and only
    // UnmapViewOfFile ends it.
    EXPECT_TRUE(CloseFile(mapping));
    handles.push_back(mapping);
    blocks.push_back(block);
  }
  EXPECT_NE(handles[0], handles[1]);
  EXPECT_NE(handles[1], handles[2]);
  // Each unmap frees its own block; the others stay readable.
  EXPECT_EQ(UnmapViewOfFile(blocks[1]), 0);
  // Once its block is unmapped a handle finds nothing, so the view is null.
  EXPECT_EQ(MapViewOfFile(handles[1], FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(blocks[0][15], 16);
  EXPECT_EQ(blocks[2][2], 3);
  // Results are 0 for success and -1 for an address that is no live block. Win32 itself returns
  // nonzero for success, so code that tests for TRUE would read this the wrong way round.
  EXPECT_EQ(UnmapViewOfFile(blocks[1]), -1);
  EXPECT_EQ(UnmapViewOfFile(blocks[0]), 0);
  EXPECT_EQ(UnmapViewOfFile(blocks[2]), 0);
  EXPECT_EQ(UnmapViewOfFile(nullptr), -1);
}

TEST(Win32MappingTest, AFileMappingHoldsTheWholeFile) {
  NoMappingRecord record;
  orv_test::TempFolder folder("win32-mapping");
  struct Row {
    std::string content;
    DWORD sizeLow;
    std::string block;  // "" with `none`
    bool none;
    DWORD error;
  };
  // A file with content is mapped whole, 12 bytes here although 4 were asked for. The size given
  // counts only for an empty file, which gets that many zero bytes; with 0 as well there is
  // nothing to map.
  const Row rows[] = {{"mapped bytes", 4, "mapped bytes", false, 0},
                      {"", 6, std::string(6, '\0'), false, 0},
                      {"", 0, "", true, ERROR_INVALID_PARAMETER}};
  for (const Row& row : rows) {
    const std::string path = folder.Write("file", row.content);
    HANDLE file =
        CreateDefaultFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starting at 2 shows two things: the block still begins with the file's first byte, and the
    // caller's position is restored afterwards.
    SetFilePointer(file, 2, nullptr, FILE_BEGIN);
    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, row.sizeLow, nullptr);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 2u) << "the position is kept";
    // The file is closed before the view is taken, so the block must not depend on the open
    // stream.
    CloseFile(file);
    if (row.none) {
      EXPECT_EQ(mapping, nullptr);
      // CloseFile ran after the failed mapping, so it must leave the last error alone.
      EXPECT_EQ(GetLastError(), row.error);
      continue;
    }
    ASSERT_NE(mapping, nullptr);
    auto* block = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(std::string(block, row.block.size()), row.block);
    CloseFile(mapping);
    EXPECT_EQ(UnmapViewOfFile(block), 0);
  }
  EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32VirtualMemoryTest, ReserveCommitInsideAndRelease) {
  auto* region =
      static_cast<unsigned char*>(VirtualAlloc(nullptr, 1 << 20, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  struct Row {
    std::ptrdiff_t offset;
    SIZE_T size;
    bool inside;
  };
  // The region is 1048576 bytes long. One byte at offset 1048575 still fits, two pass the end, and
  // offset 1048576 or -1 lies outside. A commit returns the very address asked for, without
  // rounding it to a page.
  const Row rows[] = {{0, 1 << 20, true},        {4096, 8192, true},  {(1 << 20) - 1, 1, true},
                      {(1 << 20) - 1, 2, false}, {1 << 20, 1, false}, {-1, 1, false}};
  for (const Row& row : rows) {
    void* at = region + row.offset;
    EXPECT_EQ(VirtualAlloc(at, row.size, MEM_COMMIT, PAGE_READWRITE), row.inside ? at : nullptr)
        << row.offset << " + " << row.size;
  }
  region[4096] = 1;  // committed memory is the region's own
  EXPECT_EQ(region[4097], 0);
  EXPECT_TRUE(VirtualFree(region + 4096, 8192, MEM_DECOMMIT));
  // Decommitting keeps the content here, whereas on Win32 touching such memory would fault.
  EXPECT_EQ(region[4096], 1);
  void* alone = VirtualAlloc(nullptr, 100, MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(alone, nullptr);
  // Release takes only the address that VirtualAlloc returned. An address inside the region is
  // refused, as is a second release of the same region.
  EXPECT_FALSE(VirtualFree(region + 1, 0, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(alone, 0, MEM_RELEASE));
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);
}

TEST(Win32ChecksTest, PointerChecksSystemInfoAndEmptyRectangles) {
  int x = 0;
  // IsBadReadPtr reports nothing even for null, so it cannot serve as a null check.
  // _CrtIsValidPointer does reject null and a length of 0.
  EXPECT_FALSE(IsBadReadPtr(nullptr, 4));
  EXPECT_FALSE(IsBadWritePtr(&x, 4));
  EXPECT_EQ(_CrtIsValidPointer(&x, 4, 1), 1);
  EXPECT_EQ(_CrtIsValidPointer(&x, 0, 1), 0);
  EXPECT_EQ(_CrtIsValidPointer(nullptr, 4, 1), 0);
  SYSTEM_INFO info;
  // The fill pattern would show through in any checked field that GetSystemInfo failed to set.
  std::memset(&info, 0xA5, sizeof info);
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwPageSize, 2048u);
  // The processor count is 0, so code that divides by it or starts one thread per processor must
  // allow for that.
  EXPECT_EQ(info.dwNumberOfProcessors, 0u);
  EXPECT_EQ(info.lpMaximumApplicationAddress, nullptr);
  struct Row {
    RECT rect;
    BOOL empty;
  };
  // A rectangle is empty when right is not greater than left or bottom not greater than top: {5,
  // 5, 1, 9} has width -4. Negative corners are fine as long as the differences are positive.
  const Row rows[] = {{{0, 0, 1, 1}, FALSE},
                      {{0, 0, 0, 1}, TRUE},
                      {{0, 0, 1, 0}, TRUE},
                      {{5, 5, 1, 9}, TRUE},
                      {{-3, -3, -2, -2}, FALSE}};
  for (const Row& row : rows) EXPECT_EQ(IsRectEmpty(&row.rect), row.empty);
}

}  // namespace
