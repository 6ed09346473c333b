#pragma once
// The process environment and the names of the user and the workstation.
//
// Contract: every function is read-only and never fails; an unset variable
// or a name the system cannot tell reads as the empty text. Texts come back
// as the operating system holds them (bytes, normally ASCII).

#include <string>
#include <string_view>

namespace vendarim::os {

// Value of an environment variable; empty when it is unset.
std::string GetEnv(std::string_view name);

// Login name of the user running the program: the password database entry
// of the real user id, else $LOGNAME / $USER; empty when none is known.
std::string LoginName();

// Host name of the workstation (without the domain part).
std::string ComputerName();

// Name of the operating system ("Linux"), as uname reports it.
std::string SystemName();

}  // namespace vendarim::os
