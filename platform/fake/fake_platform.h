#ifndef PLATFORM_FAKE_FAKE_PLATFORM_H_
#define PLATFORM_FAKE_FAKE_PLATFORM_H_

// An in-memory Platform for tests: folders and files with content, started
// processes, console lines; every call is recorded in order, and every answer
// can be set. Paths follow the chosen style (Windows by default), so that the
// launcher's Windows rules are tested on any host.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/error.h"
#include "platform/platform.h"

namespace platform::fake {

struct StartedProcess {
  std::string executable;
  std::string arguments;
};

class FakePlatform final : public Platform {
 public:
  explicit FakePlatform(PathStyle style = PathStyle::kWindows);

  // --- Answers. Defaults describe a launcher at C:\Play\Title\Launcher\run.exe. ---
  std::string current_folder = R"(C:\Work)";
  std::string base_folder = R"(C:\Play\Title\Launcher\)";
  std::map<KnownFolder, std::string> known_folders = {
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
  // No value: TemporaryFolder() raises.
  std::optional<std::string> temporary_folder = R"(C:\Users\Ann\AppData\Local\Temp\)";
  std::int64_t process_id = 4242;
  // No value: OwnProcessName() raises.
  std::optional<std::string> process_name = "run";
  std::string executable_extension = ".exe";
  // Set: StartProcess raises it. Otherwise it yields a process unless
  // `start_yields_process` is false.
  std::optional<errors::Error> start_failure;
  bool start_yields_process = true;
  // Runs while the road waits for a started process ("the game runs").
  std::function<void()> while_waiting;
  // Runs inside StartProcess once the process exists, before the start
  // returns to the caller.
  std::function<void()> while_starting;
  // Set: KillProcessTree raises it (after recording the call).
  std::optional<errors::Error> kill_failure;
  // Set: WatchLastAccess raises it.
  std::optional<errors::Error> watch_failure;

  // --- Package identity. Defaults: a desktop program on Windows 10. ---
  WindowsVersion windows_version{10, 0};
  // False: kernel32.dll has no GetCurrentPackageFullName to bind.
  bool package_function_exported = true;
  // The package function: gets the length and the block, may change both,
  // and returns the result code. By default it answers as for a process
  // without package identity (15700) and leaves the length alone.
  std::function<std::int32_t(std::uint32_t& length, TextBlock& block)> package_function;
  // The application's folders; no value: the query raises an Error carrying
  // the HRESULT of a process without package identity.
  std::optional<std::string> local_cache_folder;
  std::optional<std::string> local_folder;
  // Plays a packaged process whose package full name is `full_name`: the
  // function answers as Windows does (122 and the needed length for a short
  // buffer, else the name and 0).
  void PlayPackaged(const std::u16string& full_name);

  // --- The in-memory tree. Parents are created on the way. ---
  // Each item has an identity of its own, given when it is added; a path
  // that leads through a link to a target names the target's item.
  void AddFolder(const std::string& path);
  void AddFile(const std::string& path, const std::string& content = {});
  // A folder link: removed, never entered. Without a target it leads nowhere
  // (items added below its own path stand for what it shows).
  void AddLink(const std::string& path, std::optional<std::string> target = std::nullopt);
  // The folder is the root of a volume mounted there.
  void MakeVolumeRoot(const std::string& path);
  // Removal of the item raises access denied.
  void MakeUndeletable(const std::string& path);
  // The item disappears on its own just before the walk removes it.
  void MakeVanishing(const std::string& path);
  // The system cannot find the item although its folder lists it (as
  // Windows with a name that its path rules change, "name." or "aux").
  void MakeUnfindable(const std::string& path);
  // Between the listing of its folder and the walk's entering it, the folder
  // is moved aside (to path + "~") and a link to `target` takes its place.
  void SwapForLinkWhenEntered(const std::string& path, const std::string& target);
  // The folder is still reported as not empty once its items are removed,
  // like a folder whose files another process holds open.
  void MakeLingering(const std::string& path);
  // Opening the file raises a sharing violation, as when another process
  // holds it open for writing.
  void MakeLocked(const std::string& path);
  // Whether an item is at `path` itself (a link is not followed).
  bool Exists(const std::string& path);

  // --- Change watching. ---
  // What VersionOf says of whether later writes always show in a version
  // (ItemVersion::settled): as on Windows by default.
  bool versions_settled = false;
  // Hands the watch's handler, on the calling thread, a change of the item at
  // `relative_path` below the watched folder, as the platform reports it.
  // False when no watch is on (none was started, or it was stopped).
  bool RaiseChange(const std::string& relative_path);

  // --- What happened. ---
  // Every call, in order: "FileExists C:\x", "KnownFolderPath LocalAppData",
  // "StartProcess C:\g.exe | args", "Wait 1001", "KillProcessTree 1001",
  // "WatchLastAccess C:\cache", "StopWatching", "VersionOf C:\x",
  // "WriteLine text", "AllocateTextBlock 18", "CallPackageFunction 0 18"
  // (the length on entry and the block's size), "FreeTextBlock 18", ...
  const std::vector<std::string>& calls() const { return calls_; }
  // The calls whose name is one of `names`, in order.
  std::vector<std::string> CallsNamed(const std::vector<std::string>& names) const;
  const std::vector<StartedProcess>& started() const { return started_; }
  const std::vector<std::string>& console_lines() const { return console_lines_; }

  // --- Platform ---
  PathStyle Style() const override { return style_; }
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<InputFile> OpenForHashing(const std::string& path) override;
  std::string FullPath(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  std::string BaseFolder() override;
  std::string KnownFolderPath(KnownFolder folder) override;
  std::string TemporaryFolder() override;
  std::unique_ptr<OpenFolder> OpenFolderAt(const std::string& path) override;
  void DeleteFolderTree(const std::string& path, const FolderCheck& check) override;
  std::int64_t OwnProcessId() override;
  std::string OwnProcessName() override;
  std::string ExecutableExtension() const override { return executable_extension; }
  std::unique_ptr<Process> StartProcess(const std::string& executable,
                                        const std::string& arguments) override;
  void KillProcessTree(Process& process) override;
  void WriteLine(const std::string& text) override;
  WindowsVersion SystemVersion() override;
  bool PackageFunctionBound() override;
  void BindPackageFunction() override;
  std::unique_ptr<TextBlock> AllocateTextBlock(std::size_t units) override;
  std::int32_t CallPackageFunction(std::uint32_t* length, TextBlock& block) override;
  std::string LocalCacheFolderPath() override;
  std::string LocalFolderPath() override;
  std::unique_ptr<ChangeWatch> WatchLastAccess(const std::string& folder,
                                               ChangeHandler handler) override;
  std::optional<ItemVersion> VersionOf(const std::string& path) override;

 private:
  friend class FakeTreePrimitives;
  friend class FakeOpenFolder;
  friend class FakeProcess;
  friend class FakeTextBlock;
  friend class FakeWatch;

  enum class Kind { kFile, kFolder, kLink };
  struct Node {
    Kind kind;
    std::string content;
    bool undeletable = false;
    bool vanishing = false;
    bool lingering = false;
    bool locked = false;
    bool unfindable = false;
    bool volume_root = false;
    std::uint64_t version = 0;  // new at every AddFile/AddFolder/AddLink
    std::uint64_t identity = 0;
    std::optional<std::string> target;       // a link's
    std::optional<std::string> swap_target;  // SwapForLinkWhenEntered
  };

  // The lexical full form of `path`, the way GetFullPathNameW gives it.
  std::string Resolve(const std::string& path) const;
  // The key of an item: its full path without a trailing separator, in the
  // form in which equal paths of the style compare equal.
  std::string Key(const std::string& path) const;
  // The item at `path` itself, else the one it leads to through links.
  Node* Find(const std::string& path);
  // The key of the item that `path` leads to, links followed; nothing when
  // it leads nowhere.
  std::optional<std::string> RealKey(const std::string& path, int depth = 0);
  void Add(const std::string& path, Kind kind, const std::string& content);
  std::unique_ptr<InputFile> Open(const std::string& path);
  void Record(std::string call) { calls_.push_back(std::move(call)); }

  PathStyle style_;
  std::map<std::string, Node> nodes_;         // by Key
  std::map<std::string, std::string> names_;  // Key -> the path as added
  std::vector<std::string> calls_;
  std::vector<StartedProcess> started_;
  std::vector<std::string> console_lines_;
  std::int64_t next_process_id_ = 1001;
  bool package_function_bound_ = false;
  std::uint64_t next_version_ = 1;
  std::uint64_t next_identity_ = 1;
  // The running watch: its folder and handler.
  struct Watch {
    std::string folder;
    ChangeHandler handler;
  };
  std::optional<Watch> watch_;
};

}  // namespace platform::fake

#endif  // PLATFORM_FAKE_FAKE_PLATFORM_H_
