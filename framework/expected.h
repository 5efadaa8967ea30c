#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace veltrano::framework {

// A failure the caller is expected to handle, carried as a value.
struct Error {
  std::string message;
};

// No value on success; the error otherwise.
using Status = std::optional<Error>;

// Either a value or the error that prevented it.
template <typename T>
class Expected {
 public:
  template <typename U>
  requires std::is_convertible_v<U&&, T> &&
      (!std::is_same_v<std::decay_t<U>, Error>)Expected(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Expected(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace veltrano::framework
