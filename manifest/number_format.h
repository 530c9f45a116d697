#ifndef MANIFEST_NUMBER_FORMAT_H_
#define MANIFEST_NUMBER_FORMAT_H_

// How the records' text forms write a negative number: after the negative
// sign of the user's number format. Asking the system for that sign is the
// platform layer's (platform/locale.h); the program's entry asks once, at
// start-up, and hands the answer here, so that reading and printing records
// never reaches into the operating system.

#include <string>

namespace Pellmor::TessaryCommon {

// Makes `sign` the negative sign of every text form made from now on. Until
// the first call it is "-". Safe on any thread.
void SetNegativeSign(std::string sign);

// The negative sign that text forms put before a negative integer.
std::string NegativeSign();

}  // namespace Pellmor::TessaryCommon

#endif  // MANIFEST_NUMBER_FORMAT_H_
