#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

namespace platform {

// The sign comes from the user's LC_MONETARY settings (C has no numeric
// negative sign); a locale that gives none, like "C", uses "-".
std::string NegativeSign() {
  const locale_t user = ::newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return "-";
  std::string sign = ::nl_langinfo_l(NEGATIVE_SIGN, user);
  ::freelocale(user);
  return sign.empty() ? "-" : sign;
}

}  // namespace platform
