/*
 * Gives the user's negative sign as narrow text, falling back to "-".
 */
#include "platform/locale.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace platform {

std::string NegativeSign() {
  wchar_t sign[16] = {};
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SNEGATIVESIGN, sign,
                                       static_cast<int>(sizeof sign / sizeof sign[0]));
  // The length counts the terminator: 0 is a failure and 1 an empty sign, both of which give "-".
  // Otherwise length − 1 characters are narrowed.
  if (length <= 1) return "-";
  return win32::Narrow(sign, static_cast<std::size_t>(length - 1));
}

}  // namespace platform
