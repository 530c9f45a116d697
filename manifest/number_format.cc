#include "manifest/number_format.h"

#include <mutex>
#include <utility>

namespace Pellmor::TessaryCommon {
namespace {

// Text forms are made on any thread, the guard's included.
std::mutex sign_mutex;
std::string& Sign() {
  static std::string sign = "-";
  return sign;
}

}  // namespace

void SetNegativeSign(std::string sign) {
  const std::lock_guard lock(sign_mutex);
  Sign() = std::move(sign);
}

std::string NegativeSign() {
  const std::lock_guard lock(sign_mutex);
  return Sign();
}

}  // namespace Pellmor::TessaryCommon
