#ifndef TESTS_SUPPORT_LITERAL_PATH_H_
#define TESTS_SUPPORT_LITERAL_PATH_H_

// Windows only: paths whose names the system must take as they are.

#include <filesystem>
#include <string>

namespace testing::support {

// `path` in UTF-8, as the launcher takes paths.
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The "\\?\" form of the full path `path`: "name.", "name ", "aux" and
// "CON" are names like others in it.
inline std::wstring Literal(const std::filesystem::path& path) {
  return L"\\\\?\\" + path.wstring();
}

}  // namespace testing::support

#endif  // TESTS_SUPPORT_LITERAL_PATH_H_
