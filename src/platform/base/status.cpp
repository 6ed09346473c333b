/*
 * Gives status codes their log names, formats a Status as text, and maps an errno value to a
 * Status code and message.
 */
#include "base/status.h"

#include <cerrno>
#include <cstring>

namespace vendarim {

const char* StatusCodeName(StatusCode code) {
  switch (code) {
    case StatusCode::kOk: return "OK";
    case StatusCode::kNotFound: return "NOT_FOUND";
    case StatusCode::kAlreadyExists: return "ALREADY_EXISTS";
    case StatusCode::kInvalidArgument: return "INVALID_ARGUMENT";
    case StatusCode::kCorrupt: return "CORRUPT";
    case StatusCode::kBusy: return "BUSY";
    case StatusCode::kLocked: return "LOCKED";
    case StatusCode::kIoError: return "IO_ERROR";
    case StatusCode::kCancelled: return "CANCELLED";
    case StatusCode::kTimeout: return "TIMEOUT";
    case StatusCode::kUnavailable: return "UNAVAILABLE";
    case StatusCode::kPermissionDenied: return "PERMISSION_DENIED";
    case StatusCode::kRuntime: return "RUNTIME";
    case StatusCode::kInternal: return "INTERNAL";
  }
  // Reached only for values outside the enumerators, since each of the fourteen returns inside the
  // switch.
  return "UNKNOWN";
}

std::string Status::ToString() const {
  // An ok status prints as "OK" without its message.
  if (ok()) return "OK";
  return std::string(StatusCodeName(code_)) + ": " + message_;
}

Status ErrnoStatus(const std::string& what, int err) {
  // Any errno other than ENOENT, EACCES, EPERM or EEXIST stays kIoError; the checks test one
  // value, so at most one applies.
  StatusCode code = StatusCode::kIoError;
  if (err == ENOENT) code = StatusCode::kNotFound;
  if (err == EACCES || err == EPERM) code = StatusCode::kPermissionDenied;
  if (err == EEXIST) code = StatusCode::kAlreadyExists;
  return Status(code, what + ": " + std::strerror(err));
}

}  // namespace vendarim
