#ifndef PLATFORM_PATHS_H_
#define PLATFORM_PATHS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Which rules a path follows. The launcher's own rules are the Windows ones;
// the posix layer applies the same rules with '/' as the separator, so that the
// Windows rules can be tested on any host.
enum class PathStyle { kWindows, kPosix };

// The separator a path of this style is built with.
constexpr char Separator(PathStyle style) { return style == PathStyle::kWindows ? '\\' : '/'; }

// Whether `c` separates folders: '\' and '/' on Windows, '/' on posix.
constexpr bool IsSeparator(PathStyle style, char c) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

// The style of the operating system this build runs on.
PathStyle HostPathStyle();

// The rules below are pure text rules: they touch no file system, so the
// Windows rules run as unit tests on any host.

// The length of the root that `path` begins with, 0 for none. Windows: "C:\",
// "C:" (drive-relative), "\" (rooted on the current drive), "\\server\share\"
// and the device forms "\\?\C:\" and "\\?\UNC\server\share\". Posix: "/".
std::size_t RootLength(PathStyle style, std::string_view path);

// Whether a join discards what comes before `path`: it begins with a
// separator, or (Windows) with an ASCII letter followed by ':'.
bool IsRooted(PathStyle style, std::string_view path);

// Whether `path` is nothing but a root ("C:\", "\\server\share", "/"),
// trailing separators allowed.
bool IsRootPath(PathStyle style, std::string_view path);

// Joins two parts: an empty first part yields the second, an empty second part
// the first, a rooted second part itself alone; otherwise one separator goes
// between the two unless the first ends or the second begins with one.
// Nothing else is normalised: "." and ".." and doubled separators pass through.
std::string JoinPath(PathStyle style, std::string_view first, std::string_view second);

// The parent of a full path: the path cut at its last separator together with
// the separators directly before it, never shorter than its root (a parent
// that is a root keeps its separator). A root, and the empty path, have none.
// A relative name without any separator has the empty parent.
std::optional<std::string> ParentFolder(PathStyle style, std::string_view path);

// `path` with its "." and ".." segments resolved and repeated separators
// made one, the way a full path is formed (".." never climbs above the root;
// a trailing separator stays). Segments are joined with the style's separator;
// the root is kept as written.
std::string CollapseDots(PathStyle style, std::string_view path);

// The full path of an item that a change watch reports: `folder` exactly as
// given, the style's separator unless `folder` already ends in a separator,
// and `relative_path`. Nothing is normalised.
std::string ChangedItemPath(PathStyle style, std::string_view folder,
                            std::string_view relative_path);

// `path` with every '/' turned into the style's separator.
std::string ReplaceSlashes(PathStyle style, std::string_view path);

// The part of `path` after its last separator; all of it when it has none.
std::string_view FileNameOf(PathStyle style, std::string_view path);

// The name a process goes by: the file name of its executable image without a
// final ".exe", matched without regard to case ("LAUNCH.EXE" gives "LAUNCH").
std::string ProcessNameOf(PathStyle style, std::string_view image_path);

// Raises an Error (argument) when `path` holds a NUL character. The operating
// system would read such a path only up to the NUL, so "C:\Cache\0..." would
// name "C:\Cache": every operation of the platform layer that takes a path
// refuses one first.
void RefuseNul(std::string_view path);

}  // namespace platform

#endif  // PLATFORM_PATHS_H_
