#include "platform/main_thread.h"

#include <sys/prctl.h>

#include <cerrno>

#include "platform/posix/errno_error.h"

namespace platform {

// A child subreaper inherits the orphans of its descendants instead of init,
// so the game's children stay in reach of a tree kill after the game ended;
// the process layer reaps them as they end.
MainThread::MainThread() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    posix::ThrowErrno(errno, "cannot make the launcher a child subreaper");
  }
}

MainThread::~MainThread() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

}  // namespace platform
