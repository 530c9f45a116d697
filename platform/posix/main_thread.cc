#include "platform/main_thread.h"

namespace platform {

// Nothing on posix needs the main thread prepared.
MainThread::MainThread() = default;
MainThread::~MainThread() = default;

}  // namespace platform
