#pragma once
// Status and Result<T>: how the platform reports expected failures (a file
// that is missing, a record that is locked, a corrupt file, a bad expression,
// an operation the user cancelled). Exceptions never cross library
// boundaries; a Status carries a code the caller can branch on and a message
// (code page 850) the application can show or log.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vendarim {

enum class StatusCode {
  kOk = 0,
  kNotFound,         // a file, record, key, name or routine that is not there
  kAlreadyExists,    // creating something that exists
  kInvalidArgument,  // bad input from the caller (syntax error, bad size ...)
  kCorrupt,          // a file whose contents cannot be trusted
  kBusy,             // a table or file held by someone else (network error)
  kLocked,           // a record or file lock held by someone else
  kIoError,          // the operating system refused a read or write
  kCancelled,        // the user gave up
  kTimeout,          // a peer or a lock did not answer in time
  kUnavailable,      // a peer could not be reached
  kPermissionDenied, // refused by a peer or the file system
  kRuntime,          // an error while evaluating run-time text
  kInternal,         // a bug
};

// Short English name of a code, for logs and test output.
const char* StatusCodeName(StatusCode code);

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(StatusCode code, std::string message)
      : code_(code), message_(std::move(message)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  const std::string& message() const { return message_; }

  // "CODE: message", for logs and test failures.
  std::string ToString() const;

  friend bool operator==(const Status& a, const Status& b) {
    return a.code_ == b.code_ && a.message_ == b.message_;
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
};

inline Status NotFound(std::string m) { return {StatusCode::kNotFound, std::move(m)}; }
inline Status AlreadyExists(std::string m) { return {StatusCode::kAlreadyExists, std::move(m)}; }
inline Status InvalidArgument(std::string m) { return {StatusCode::kInvalidArgument, std::move(m)}; }
inline Status Corrupt(std::string m) { return {StatusCode::kCorrupt, std::move(m)}; }
inline Status Busy(std::string m) { return {StatusCode::kBusy, std::move(m)}; }
inline Status Locked(std::string m) { return {StatusCode::kLocked, std::move(m)}; }
inline Status IoError(std::string m) { return {StatusCode::kIoError, std::move(m)}; }
inline Status Cancelled(std::string m) { return {StatusCode::kCancelled, std::move(m)}; }
inline Status Timeout(std::string m) { return {StatusCode::kTimeout, std::move(m)}; }
inline Status Unavailable(std::string m) { return {StatusCode::kUnavailable, std::move(m)}; }
inline Status PermissionDenied(std::string m) { return {StatusCode::kPermissionDenied, std::move(m)}; }
inline Status RuntimeError(std::string m) { return {StatusCode::kRuntime, std::move(m)}; }
inline Status Internal(std::string m) { return {StatusCode::kInternal, std::move(m)}; }

// IoError with the text of errno appended: "what: No such file or directory".
Status ErrnoStatus(const std::string& what, int err);

// A value or the Status that explains why there is none. Result<T> is never
// built from an ok Status.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : v_(std::move(status)) {  // NOLINT
    assert(!std::get<Status>(v_).ok());
  }

  bool ok() const { return std::holds_alternative<T>(v_); }
  const Status& status() const {
    static const Status kOkStatus;
    return ok() ? kOkStatus : std::get<Status>(v_);
  }
  T& value() & { return std::get<T>(v_); }
  const T& value() const& { return std::get<T>(v_); }
  T&& value() && { return std::get<T>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T value_or(T other) const { return ok() ? std::get<T>(v_) : std::move(other); }

 private:
  std::variant<T, Status> v_;
};

}  // namespace vendarim

// Returns early from a function returning Status or Result<U> when `expr`
// (a Status) failed.
#define VND_RETURN_IF_ERROR(expr)            \
  do {                                       \
    ::vendarim::Status vnd_s_ = (expr);      \
    if (!vnd_s_.ok()) return vnd_s_;         \
  } while (0)

#define VND_CONCAT_INNER_(a, b) a##b
#define VND_CONCAT_(a, b) VND_CONCAT_INNER_(a, b)
// `VND_ASSIGN_OR_RETURN(auto x, F());` declares x from a Result or returns
// its Status.
#define VND_ASSIGN_OR_RETURN(lhs, rexpr)                          \
  auto VND_CONCAT_(vnd_r_, __LINE__) = (rexpr);                   \
  if (!VND_CONCAT_(vnd_r_, __LINE__).ok())                        \
    return VND_CONCAT_(vnd_r_, __LINE__).status();                \
  lhs = std::move(VND_CONCAT_(vnd_r_, __LINE__)).value()
