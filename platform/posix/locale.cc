#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <memory>
#include <type_traits>

namespace platform {
namespace {

struct FreeLocale {
  void operator()(locale_t locale) const { ::freelocale(locale); }
};
using OwnedLocale = std::unique_ptr<std::remove_pointer_t<locale_t>, FreeLocale>;

}  // namespace

// The sign comes from the user's LC_MONETARY settings (C has no numeric
// negative sign); a locale that gives none, like "C", uses "-".
std::string NegativeSign() {
  const OwnedLocale user(::newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(0)));
  if (!user) return "-";
  std::string sign = ::nl_langinfo_l(NEGATIVE_SIGN, user.get());
  return sign.empty() ? "-" : sign;
}

}  // namespace platform
