// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Errors that travel up to the event handler that caused them, where the
// program-wide error hook reports them by their message.
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace kiln {

// what() is a C string and ends at the first NUL byte, which a hand-damaged
// settings value can hold; Message() carries the whole text.
class KilnError : public std::runtime_error {
 public:
  explicit KilnError(const std::string& message)
      : std::runtime_error(message), message_(std::make_shared<const std::string>(message)) {}
  const std::string& Message() const noexcept { return *message_; }

 private:
  // Shared, so that copying the error (as throwing does) cannot throw.
  std::shared_ptr<const std::string> message_;
};

// A text that is not a whole number: "'%s' is not a valid integer value".
class ConvertError : public KilnError {
 public:
  using KilnError::KilnError;
};

// A file or folder operation failed (working directory, settings write, file create/write).
class InOutError : public KilnError {
 public:
  using KilnError::KilnError;
};

// The whole message of any error: Message() of ours, what() of the others.
std::string ErrorMessage(const std::exception& error);

// A system error code followed by its meaning in words, as a box shows it
// after "API error code: ": "13 (Permission denied)".
std::string ErrorCodeWithReason(int code);

// Replaces the single "%s" of a message template with the argument.
std::string FormatMessage(const std::string& templ, const std::string& arg);

}  // namespace kiln
