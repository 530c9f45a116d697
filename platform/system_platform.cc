// The real Platform: every operation goes to the operating system's
// implementation of its concern.

#include "platform/platform.h"
#include "platform/system_parts.h"

namespace platform {
namespace {

class SystemPlatformImpl final : public Platform {
 public:
  PathStyle Style() const override { return files_.Style(); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    return files_.OpenForReading(path);
  }
  std::unique_ptr<InputFile> OpenForHashing(const std::string& path) override {
    return files_.OpenForHashing(path);
  }
  std::string FullPath(const std::string& path) override { return files_.FullPath(path); }
  bool FileExists(const std::string& path) override { return files_.FileExists(path); }
  bool FolderExists(const std::string& path) override { return files_.FolderExists(path); }

  std::string BaseFolder() override { return folders_.BaseFolder(); }
  std::string KnownFolderPath(KnownFolder folder) override {
    return folders_.KnownFolderPath(folder);
  }
  std::string TemporaryFolder() override { return folders_.TemporaryFolder(); }

  std::unique_ptr<OpenFolder> OpenFolderAt(const std::string& path) override {
    return identities_.OpenFolderAt(path);
  }

  void DeleteFolderTree(const std::string& path, const FolderCheck& check) override {
    trees_.DeleteFolderTree(path, check);
  }

  std::int64_t OwnProcessId() override { return processes_.OwnProcessId(); }
  std::string OwnProcessName() override { return processes_.OwnProcessName(); }
  std::string ExecutableExtension() const override { return processes_.ExecutableExtension(); }
  std::unique_ptr<Process> StartProcess(const std::string& executable,
                                        const std::string& arguments) override {
    return processes_.StartProcess(executable, arguments);
  }
  void KillProcessTree(Process& process) override { processes_.KillProcessTree(process); }

  void WriteLine(const std::string& text) override { console_.WriteLine(text); }

  WindowsVersion SystemVersion() override { return package_.SystemVersion(); }
  bool PackageFunctionBound() override { return package_.PackageFunctionBound(); }
  void BindPackageFunction() override { package_.BindPackageFunction(); }
  std::unique_ptr<TextBlock> AllocateTextBlock(std::size_t units) override {
    return package_.AllocateTextBlock(units);
  }
  std::int32_t CallPackageFunction(std::uint32_t* length, TextBlock& block) override {
    return package_.CallPackageFunction(length, block);
  }
  std::string LocalCacheFolderPath() override { return package_.LocalCacheFolderPath(); }
  std::string LocalFolderPath() override { return package_.LocalFolderPath(); }

  std::unique_ptr<ChangeWatch> WatchLastAccess(const std::string& folder,
                                               ChangeHandler handler) override {
    return watching_.WatchLastAccess(folder, std::move(handler));
  }
  std::optional<ItemVersion> VersionOf(const std::string& path) override {
    return watching_.VersionOf(path);
  }

 private:
  FileSystem& files_ = SystemFileSystem();
  Folders& folders_ = SystemFolders();
  FolderIdentities& identities_ = SystemFolderIdentities();
  FolderTrees& trees_ = SystemFolderTrees();
  Processes& processes_ = SystemProcesses();
  Console& console_ = SystemConsole();
  PackageIdentity& package_ = SystemPackageIdentity();
  ChangeWatching& watching_ = SystemChangeWatching();
};

}  // namespace

Platform& SystemPlatform() {
  static SystemPlatformImpl platform;
  return platform;
}

}  // namespace platform
