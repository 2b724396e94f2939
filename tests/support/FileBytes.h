#pragma once
// The whole content of a file, read or written in one call: the one reader
// and writer of the tests' files.
//
//   const std::string text = orv_test::ReadFile(path);
//   const auto bytes = orv_test::ReadFile<std::vector<std::uint8_t>>(path);
//   ASSERT_TRUE(orv_test::WriteFile(path, bytes));

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace orv_test {

// The bytes of the file at `path` as a std::string or a vector of byte-sized
// values; empty when there is no file or it cannot be read.
template <class Bytes = std::string>
Bytes ReadFile(const std::string& path) {
  static_assert(sizeof(typename Bytes::value_type) == 1, "a container of bytes");
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes (or empties) the file at `path` and writes `size` bytes into it;
// false when it cannot be written whole.
inline bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}
inline bool WriteFile(const std::string& path, std::string_view bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}
template <class T>
bool WriteFile(const std::string& path, const std::vector<T>& bytes) {
  static_assert(sizeof(T) == 1, "a vector of bytes");
  return WriteFile(path, bytes.data(), bytes.size());
}

}  // namespace orv_test
