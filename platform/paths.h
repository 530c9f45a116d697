#ifndef PLATFORM_PATHS_H_
#define PLATFORM_PATHS_H_

namespace platform {

// Which rules a path follows. The launcher's own rules are the Windows ones;
// the posix layer applies the same rules with '/' as the separator, so that the
// Windows rules can be tested on any host.
enum class PathStyle { kWindows, kPosix };

// The separator a path of this style is built with.
constexpr char Separator(PathStyle style) {
  return style == PathStyle::kWindows ? '\\' : '/';
}

// Whether `c` separates folders: '\' and '/' on Windows, '/' on posix.
constexpr bool IsSeparator(PathStyle style, char c) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

// The style of the operating system this build runs on.
PathStyle HostPathStyle();

}  // namespace platform

#endif  // PLATFORM_PATHS_H_
