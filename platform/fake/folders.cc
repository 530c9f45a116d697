/*
 * Answers the system's named folders from public fields that a test may change after construction,
 * and records each query in the log before it answers. The constructor fills those fields for a
 * launcher in the given path style. The Windows style gives thirteen known folders and the posix
 * style four. Any other known folder answers the empty path, as the Folders interface allows for a
 * folder the platform cannot give.
 */
#include "platform/fake/folders.h"

#include "errors/error.h"

namespace platform::fake {
namespace {

// Gives the enumerator's name without its k, for the "KnownFolderPath <name>" record.
const char* NameOf(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kRoamingAppData: return "RoamingAppData";
    case KnownFolder::kLocalAppData: return "LocalAppData";
    case KnownFolder::kCommonAppData: return "CommonAppData";
    case KnownFolder::kUserProfile: return "UserProfile";
    case KnownFolder::kDesktop: return "Desktop";
    case KnownFolder::kDocuments: return "Documents";
    case KnownFolder::kDownloads: return "Downloads";
    case KnownFolder::kMusic: return "Music";
    case KnownFolder::kPictures: return "Pictures";
    case KnownFolder::kVideos: return "Videos";
    case KnownFolder::kSavedGames: return "SavedGames";
    case KnownFolder::kTemplates: return "Templates";
    case KnownFolder::kPublic: return "Public";
    case KnownFolder::kUserCache: return "UserCache";
    case KnownFolder::kUserState: return "UserState";
  }
  // Reached only for a value outside the enum.
  return "?";
}

}  // namespace

FakeFolders::FakeFolders(CallLog& log, PathStyle style) : log_(log) {
  // Base and temporary folders end in a separator and known folders do not, as Folders requires.
  // Posix leaves the desktop, documents, cache and state folders and the rest unset, so they
  // answer the empty path.
  if (style == PathStyle::kPosix) {
    base_folder = "/play/title/Launcher/";
    known_folders = {
        {KnownFolder::kRoamingAppData, "/home/ann/.config"},
        {KnownFolder::kLocalAppData, "/home/ann/.local/share"},
        {KnownFolder::kCommonAppData, "/var/lib"},
        {KnownFolder::kUserProfile, "/home/ann"},
    };
    temporary_folder = "/tmp/";
    return;
  }
  // Any style other than kPosix gets the Windows folders.
  base_folder = R"(C:\Play\Title\Launcher\)";
  known_folders = {
      {KnownFolder::kRoamingAppData, R"(C:\Users\Ann\AppData\Roaming)"},
      {KnownFolder::kLocalAppData, R"(C:\Users\Ann\AppData\Local)"},
      {KnownFolder::kCommonAppData, R"(C:\ProgramData)"},
      {KnownFolder::kUserProfile, R"(C:\Users\Ann)"},
      {KnownFolder::kDesktop, R"(C:\Users\Ann\Desktop)"},
      {KnownFolder::kDocuments, R"(C:\Users\Ann\Documents)"},
      {KnownFolder::kDownloads, R"(C:\Users\Ann\Downloads)"},
      {KnownFolder::kMusic, R"(C:\Users\Ann\Music)"},
      {KnownFolder::kPictures, R"(C:\Users\Ann\Pictures)"},
      {KnownFolder::kVideos, R"(C:\Users\Ann\Videos)"},
      {KnownFolder::kSavedGames, R"(C:\Users\Ann\Saved Games)"},
      {KnownFolder::kTemplates, R"(C:\Users\Ann\AppData\Roaming\Microsoft\Windows\Templates)"},
      {KnownFolder::kPublic, R"(C:\Users\Public)"},
  };
  temporary_folder = R"(C:\Users\Ann\AppData\Local\Temp\)";
}

std::string FakeFolders::BaseFolder() {
  log_.Record("BaseFolder");
  return base_folder;
}

std::string FakeFolders::KnownFolderPath(KnownFolder folder) {
  log_.Record(std::string("KnownFolderPath ") + NameOf(folder));
  const auto found = known_folders.find(folder);
  // A folder missing from the map gives the empty path rather than an error.
  return found == known_folders.end() ? std::string() : found->second;
}

std::string FakeFolders::TemporaryFolder() {
  log_.Record("TemporaryFolder");
  // The call is recorded first, then an unset folder raises an Error of kind kPlatform.
  if (!temporary_folder) throw errors::Error(errors::ErrorKind::kPlatform, "no temporary folder");
  return *temporary_folder;
}

}  // namespace platform::fake
