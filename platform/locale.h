#ifndef PLATFORM_LOCALE_H_
#define PLATFORM_LOCALE_H_

#include <string>

namespace platform {

// The negative sign of the current user's number format, as UTF-8 ("-" when
// the user's settings give none).
std::string NegativeSign();

}  // namespace platform

#endif  // PLATFORM_LOCALE_H_
