/*
 * Opens a file read-write and takes a non-blocking exclusive flock on it, then returns a HeldFile
 * that keeps the descriptor carrying that lock. A lock held by another open becomes a sharing
 * violation, and other failures go through the errno mapping.
 */
#include "platform/file_holding.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "errors/error.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errno_error.h"

namespace platform {
namespace {

class PosixHeldFile final : public HeldFile {
 public:
  explicit PosixHeldFile(posix::Descriptor fd) : fd_(std::move(fd)) {}

 private:
  posix::Descriptor fd_;
};

}  // namespace

std::unique_ptr<HeldFile> HoldForWriting(const std::string& path) {
  posix::Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) posix::ThrowErrno(errno, "cannot open '" + path + "' for writing");
  // A signal can interrupt flock; EINTR retries, so only EWOULDBLOCK (the lock is held elsewhere)
  // and real failures leave the loop.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      throw errors::Error(errors::ErrorKind::kSharingViolation, "'" + path + "' is in use", errno);
    }
    if (errno != EINTR) posix::ThrowErrno(errno, "cannot lock '" + path + "'");
  }
  return std::make_unique<PosixHeldFile>(std::move(fd));
}

}  // namespace platform
