#include "platform/win32compat/Win32Memory.h"

#include "platform/win32compat/Win32Misc.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr std::uintptr_t kMappingBase = 0xDEAD0000u;
constexpr std::size_t kMappings = 0x10000;

// The live mappings by pseudo-handle number, and the virtual-memory regions
// by base address.
struct Tables {
  std::mutex lock;
  std::map<std::size_t, void*> mappings;
  std::size_t nextMapping = 0;
  std::map<std::uintptr_t, std::size_t> regions;
};

Tables& TheTables() {
  static Tables tables;
  return tables;
}

// The whole file behind `file` in a new block (the position is kept); a
// file of 0 bytes gives `empty` zero bytes. Null when it cannot be read or
// there is nothing to hold.
void* ReadWholeFile(FILE* file, std::size_t empty, DWORD& error) {
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  const auto size = std::size_t(info.st_size);
  if (size == 0) {
    void* block = empty > 0 ? std::calloc(empty, 1) : nullptr;
    error = empty == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY;
    return block;
  }
  void* block = std::malloc(size);
  if (block == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  const off_t position = ::ftello(file);
  const bool read = ::fseeko(file, 0, SEEK_SET) == 0 && std::fread(block, 1, size, file) == size;
  if (position >= 0) ::fseeko(file, position, SEEK_SET);
  if (!read) {
    std::free(block);
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  return block;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD sizeLow, LPCSTR) {
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
  void* block = nullptr;
  if (file == INVALID_HANDLE_VALUE) {
    if (sizeLow == 0) {
      error = ERROR_INVALID_PARAMETER;
    } else {
      block = std::calloc(sizeLow, 1);
    }
  } else if (file != nullptr) {
    block = ReadWholeFile(static_cast<FILE*>(file), sizeLow, error);
  } else {
    error = ERROR_INVALID_PARAMETER;
  }
  if (block == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> hold(tables.lock);
  for (std::size_t tried = 0; tried < kMappings; ++tried) {
    const std::size_t n = (tables.nextMapping + tried) % kMappings;
    if (tables.mappings.count(n) != 0) continue;
    tables.mappings[n] = block;
    tables.nextMapping = (n + 1) % kMappings;
    return reinterpret_cast<HANDLE>(kMappingBase + n);
  }
  std::free(block);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD, DWORD, DWORD, SIZE_T) {
  const auto value = reinterpret_cast<std::uintptr_t>(mapping);
  if (value < kMappingBase || value >= kMappingBase + kMappings) return nullptr;
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> hold(tables.lock);
  const auto it = tables.mappings.find(value - kMappingBase);
  return it != tables.mappings.end() ? it->second : nullptr;
}

int UnmapViewOfFile(LPCVOID address) {
  if (address == nullptr) return -1;
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> hold(tables.lock);
  for (auto it = tables.mappings.begin(); it != tables.mappings.end(); ++it) {
    if (it->second == address) {
      std::free(it->second);
      tables.mappings.erase(it);
      return 0;
    }
  }
  return -1;
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> hold(tables.lock);
  if (address == nullptr) {
    if (size == 0 || (type & (MEM_RESERVE | MEM_COMMIT)) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    void* region = std::calloc(size, 1);
    if (region == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    tables.regions[reinterpret_cast<std::uintptr_t>(region)] = size;
    return region;
  }
  if ((type & MEM_COMMIT) != 0) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    auto it = tables.regions.upper_bound(start);
    if (it != tables.regions.begin()) {
      --it;
      if (start - it->first <= it->second && size <= it->second - (start - it->first)) {
        return address;
      }
    }
  }
  SetLastError(ERROR_INVALID_ADDRESS);
  return nullptr;
}

BOOL VirtualFree(LPVOID address, SIZE_T, DWORD type) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> hold(tables.lock);
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  if ((type & MEM_RELEASE) != 0) {
    const auto it = tables.regions.find(start);
    if (it == tables.regions.end()) return FALSE;
    std::free(address);
    tables.regions.erase(it);
    return TRUE;
  }
  if ((type & MEM_DECOMMIT) != 0) {
    auto it = tables.regions.upper_bound(start);
    return it != tables.regions.begin() && start - std::prev(it)->first < std::prev(it)->second
               ? TRUE
               : FALSE;
  }
  return FALSE;
}

BOOL IsBadReadPtr(LPCVOID, UINT_PTR) { return FALSE; }
BOOL IsBadWritePtr(LPVOID, UINT_PTR) { return FALSE; }

int _CrtIsValidPointer(const void* pointer, unsigned int size, int) {
  return pointer != nullptr && size != 0 ? 1 : 0;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  std::memset(info, 0, sizeof *info);
  info->dwPageSize = 2048;
}

BOOL IsRectEmpty(const RECT* rect) {
  return rect == nullptr || !(rect->left < rect->right && rect->top < rect->bottom) ? TRUE : FALSE;
}
