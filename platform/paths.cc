/*
 * Text rules for paths that work on the string alone and touch no file system. RootLength
 * underlies IsRootPath, ParentFolder and CollapseDots, so that none of them cuts into or climbs
 * past a root. SegmentEnd and UncRootEnd scan the Windows server and device forms for it. Because
 * the Windows separator set includes '/', the same scanning serves both styles.
 */
#include "platform/paths.h"

#include <string>
#include <vector>

#include "errors/error.h"

namespace platform {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The end of the segment that starts at `from`: the next separator or the end.
std::size_t SegmentEnd(PathStyle style, std::string_view path, std::size_t from) {
  while (from < path.size() && !IsSeparator(style, path[from])) ++from;
  return from;
}

// "\\server\share\" starting at `from` (just after the two leading separators
// or after "\\?\UNC\"): the server, the share and one separator after it.
std::size_t UncRootEnd(PathStyle style, std::string_view path, std::size_t from) {
  // With no separator after the server, the root is the whole path: "\\srv" gives 5.
  std::size_t end = SegmentEnd(style, path, from);  // server
  if (end == path.size()) return end;
  end = SegmentEnd(style, path, end + 1);  // share
  // "\\srv\sh\x" gives 9, the root "\\srv\sh\" with its separator; "\\srv\sh" gives its whole
  // length, 8.
  return end == path.size() ? end : end + 1;
}

}  // namespace

std::size_t RootLength(PathStyle style, std::string_view path) {
  if (path.empty()) return 0;
  if (style == PathStyle::kPosix) return path[0] == '/' ? 1 : 0;

  const auto sep = [&](std::size_t i) { return i < path.size() && IsSeparator(style, path[i]); };
  if (sep(0) && sep(1)) {
    // Device forms: "\\?\" and "\\.\", then "UNC\server\share\" or one segment.
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(3)) {
      const std::string_view rest = path.substr(4);
      if (rest.size() >= 4 && AsciiUpper(rest[0]) == 'U' && AsciiUpper(rest[1]) == 'N' &&
          AsciiUpper(rest[2]) == 'C' && IsSeparator(style, rest[3])) {
        // "\\?\UNC\" is 8 characters, so the server starts at 8: "\\?\UNC\srv\sh\x" gives 15.
        return UncRootEnd(style, path, 8);
      }
      // Any other device path keeps one segment and one separator: "\\?\C:\x" gives 7, while
      // "\\.\pipe" is all root, 8.
      const std::size_t end = SegmentEnd(style, path, 4);
      return end == path.size() ? end : end + 1;
    }
    return UncRootEnd(style, path, 2);
  }
  if (sep(0)) return 1;
  // "C:\x" gives 3; the drive-relative "C:x" gives 2.
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') return sep(2) ? 3 : 2;
  return 0;
}

bool IsRooted(PathStyle style, std::string_view path) {
  if (path.empty()) return false;
  if (IsSeparator(style, path[0])) return true;
  return style == PathStyle::kWindows && path.size() >= 2 && IsAsciiLetter(path[0]) &&
         path[1] == ':';
}

bool IsRootPath(PathStyle style, std::string_view path) {
  const std::size_t root = RootLength(style, path);
  if (root == 0) return false;
  for (std::size_t i = root; i < path.size(); ++i) {
    if (!IsSeparator(style, path[i])) return false;
  }
  return true;
}

std::string JoinPath(PathStyle style, std::string_view first, std::string_view second) {
  if (first.empty()) return std::string(second);
  if (second.empty()) return std::string(first);
  // A rooted second part replaces the first: "C:\a" joined with "D:x" gives "D:x".
  if (IsRooted(style, second)) return std::string(second);
  std::string joined(first);
  // A first part ending in a separator and a second beginning with one keep both, so the result
  // holds a doubled separator.
  if (!IsSeparator(style, first.back()) && !IsSeparator(style, second.front())) {
    joined += Separator(style);
  }
  joined += second;
  return joined;
}

std::optional<std::string> ParentFolder(PathStyle style, std::string_view path) {
  if (path.empty() || IsRootPath(style, path)) return std::nullopt;
  const std::size_t root = RootLength(style, path);
  std::size_t cut = path.size();
  while (cut > root && !IsSeparator(style, path[cut - 1])) --cut;
  // With no separator after the root, the parent is the root itself: "C:\a" gives "C:\", and a
  // bare "foo" gives "".
  if (cut <= root) return std::string(path.substr(0, root));
  --cut;  // the separator itself
  while (cut > root && IsSeparator(style, path[cut - 1])) --cut;
  // "C:\a\\b" backs up to just past the doubled separators, giving "C:\a".
  return std::string(path.substr(0, cut > root ? cut : root));
}

std::string CollapseDots(PathStyle style, std::string_view path) {
  const std::size_t root = RootLength(style, path);
  std::vector<std::string_view> segments;
  std::size_t start = root;
  while (start < path.size()) {
    const std::size_t end = SegmentEnd(style, path, start);
    const std::string_view segment = path.substr(start, end - start);
    // A ".." drops the last kept segment, or nothing once none is left: "C:\a\..\..\b\" becomes
    // "C:\b\".
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    // After the last segment, start can pass the end by one, which ends the loop.
    start = end + 1;
  }
  std::string collapsed(path.substr(0, root));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) collapsed += Separator(style);
    collapsed += segments[i];
  }
  // The trailing separator is kept only when some segment survives, so "C:\a\..\" stays the bare
  // root "C:\".
  if (!segments.empty() && IsSeparator(style, path.back())) collapsed += Separator(style);
  return collapsed;
}

std::string ChangedItemPath(PathStyle style, std::string_view folder,
                            std::string_view relative_path) {
  std::string path(folder);
  if (path.empty() || !IsSeparator(style, path.back())) path += Separator(style);
  path += relative_path;
  return path;
}

std::string ReplaceSlashes(PathStyle style, std::string_view path) {
  std::string replaced(path);
  for (char& c : replaced) {
    if (c == '/') c = Separator(style);
  }
  return replaced;
}

std::string_view FileNameOf(PathStyle style, std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(style, path[start - 1])) --start;
  return path.substr(start);
}

std::string ProcessNameOf(PathStyle style, std::string_view image_path) {
  std::string name(FileNameOf(style, image_path));
  constexpr std::string_view kExtension = ".EXE";
  if (name.size() >= kExtension.size()) {
    const std::size_t start = name.size() - kExtension.size();
    bool matches = true;
    for (std::size_t i = 0; i < kExtension.size(); ++i) {
      // The name is compared with its letters upper-cased, so ".exe" and ".Exe" match too; a name
      // that is only ".exe" becomes empty.
      matches = matches && AsciiUpper(name[start + i]) == kExtension[i];
    }
    if (matches) name.resize(start);
  }
  return name;
}

void RefuseNul(std::string_view path) {
  const std::size_t nul = path.find('\0');
  if (nul == std::string_view::npos) return;
  // The message quotes only the text before the NUL, which is what the system would read.
  throw errors::Error(
      errors::ErrorKind::kArgument,
      "the path that begins '" + std::string(path.substr(0, nul)) + "' holds a NUL character");
}

}  // namespace platform
