#pragma once
// Errors that travel up to the event handler that caused them, where the
// program-wide error hook reports them by their message.
#include <stdexcept>
#include <string>

namespace kiln {

class KilnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// Replaces the single "%s" of a message template with the argument.
std::string FormatMessage(const std::string& templ, const std::string& arg);

}  // namespace kiln
