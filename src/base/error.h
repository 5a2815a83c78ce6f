#ifndef MXARC_BASE_ERROR_H_
#define MXARC_BASE_ERROR_H_

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace mxarc {

// A failure with the text the user will eventually see. Context is added by
// prefixing: Error("not a number").WithPrefix("--limit") reads
// "--limit: not a number".
class [[nodiscard]] Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }

  Error WithPrefix(std::string_view context) const {
    std::string text;
    text.reserve(context.size() + 2 + message_.size());
    text.append(context);
    text.append(": ");
    text.append(message_);
    return Error(std::move(text));
  }

 private:
  std::string message_;
};

// Either a T or an Error. Accessors read like std::optional's.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }

  const Error& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

// Success, or an Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }

  const Error& error() const {
    assert(!ok());
    return *error_;
  }

 private:
  std::optional<Error> error_;
};

}  // namespace mxarc

#endif  // MXARC_BASE_ERROR_H_
