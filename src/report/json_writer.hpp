#pragma once
// A JSON writer that appends its text to a string as it goes: no tree of the
// document is built first. It writes what nlohmann::ordered_json's compact
// dump (dump(-1), bytes that are not UTF-8 replaced) writes for the same
// members in the same order, byte for byte: the same shortest round-trip form
// of a double (nlohmann's own to_chars), a double that is not finite as null,
// and the same escapes; a string that holds any byte past ASCII goes through
// nlohmann's own escaper, so that U+FFFD replaces exactly the same bytes.
//
// The caller writes members in order: key() before each member's value inside
// an object, the values alone inside an array.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vestra::report {

// The values made of others, for a writer W that writes null(), arrays, keys
// and the values of bool, the integers, double and std::string_view: null for
// nullptr and an empty optional, a string for std::string and const char*, an
// array for a vector, and a member as its key and value.
template <typename W>
class JsonComposites {
 public:
  void value(std::nullptr_t) { self().null(); }
  void value(const std::string& s) { self().value(std::string_view(s)); }
  void value(const char* s) { self().value(std::string_view(s)); }
  template <typename T>
  void value(const std::optional<T>& x) {
    if (x) {
      self().value(*x);
    } else {
      self().null();
    }
  }
  template <typename T>
  void value(const std::vector<T>& xs) {
    self().begin_array();
    for (const T& x : xs) self().value(x);
    self().end_array();
  }
  template <typename T>
  void member(std::string_view name, const T& x) {
    self().key(name);
    self().value(x);
  }

 private:
  W& self() { return static_cast<W&>(*this); }
};

class JsonWriter : public JsonComposites<JsonWriter> {
 public:
  using JsonComposites<JsonWriter>::value;

  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object() {
    separate();
    out_ += '{';
    first_ = true;
  }
  void end_object() {
    out_ += '}';
    first_ = false;
  }
  void begin_array() {
    separate();
    out_ += '[';
    first_ = true;
  }
  void end_array() {
    out_ += ']';
    first_ = false;
  }

  // The next member's name; its value follows.
  void key(std::string_view name) {
    separate();
    text(name);
    out_ += ':';
    after_key_ = true;
  }

  void null() {
    separate();
    out_ += "null";
  }
  void value(bool b) {
    separate();
    out_ += b ? "true" : "false";
  }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) void value(T n) {
    separate();
    char buf[24];
    const char* end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out_.append(buf, static_cast<std::size_t>(end - buf));
  }
  // A double as nlohmann writes one: null when it is not finite.
  void value(double x) {
    separate();
    if (!std::isfinite(x)) {
      out_ += "null";
      return;
    }
    char buf[64];
    const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
    out_.append(buf, static_cast<std::size_t>(end - buf));
  }
  void value(std::string_view s) {
    separate();
    text(s);
  }

 private:
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_) out_ += ',';
    first_ = false;
  }

  // s quoted and escaped.
  void text(std::string_view s) {
    bool plain = true;
    for (const char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 0x80) {
        // nlohmann's replacement of bytes that are not UTF-8.
        using Json = nlohmann::ordered_json;
        out_ += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
      }
      if (u < 0x20 || u == '"' || u == '\\') plain = false;
    }
    out_ += '"';
    if (plain) {
      out_.append(s);
    } else {
      for (const char c : s) escape(c);
    }
    out_ += '"';
  }

  void escape(char c) {
    switch (c) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\b': out_ += "\\b"; return;
      case '\f': out_ += "\\f"; return;
      case '\n': out_ += "\\n"; return;
      case '\r': out_ += "\\r"; return;
      case '\t': out_ += "\\t"; return;
      default: break;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      const char e[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
      out_.append(e, sizeof e);
      return;
    }
    out_ += c;
  }

  std::string& out_;
  bool first_ = true;       // nothing written yet in the object or array open
  bool after_key_ = false;  // a key was written: its value takes no comma
};

}  // namespace vestra::report
