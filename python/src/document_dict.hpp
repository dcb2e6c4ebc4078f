#pragma once
// The JSON document as the Python objects json.loads makes of its text, made
// straight from the document (report::write_json_document) without the text:
// dicts in the members' order, lists, str, int, float (a double that is not
// finite is None, as the text's null), True, False, None. A string with a byte
// past ASCII goes through nlohmann's escaper and back, so that the bytes that
// are not UTF-8 become U+FFFD exactly as in the text. Needs the GIL.

#include <pybind11/pybind11.h>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/json_writer.hpp"

namespace vestra::python {

class DictWriter : public report::JsonComposites<DictWriter> {
 public:
  using report::JsonComposites<DictWriter>::value;

  DictWriter() = default;
  DictWriter(const DictWriter&) = delete;
  DictWriter& operator=(const DictWriter&) = delete;
  ~DictWriter() {
    for (const Key& k : keys_) Py_XDECREF(k.object);
    Py_XDECREF(root_);
  }

  // The whole value written, once every container is closed.
  pybind11::object take() {
    PyObject* r = root_;
    root_ = nullptr;
    return pybind11::reinterpret_steal<pybind11::object>(r);
  }

  void begin_object() { open(PyDict_New()); }
  void end_object() { open_.pop_back(); }
  void begin_array() { open(PyList_New(0)); }
  void end_array() { open_.pop_back(); }

  void key(std::string_view name) { key_ = key_object(name); }

  void null() {
    Py_INCREF(Py_None);
    put(Py_None);
  }
  void value(bool b) { put(PyBool_FromLong(b ? 1 : 0)); }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) void value(T n) {
    if constexpr (std::is_signed_v<T>) {
      put(PyLong_FromLongLong(static_cast<long long>(n)));
    } else {
      put(PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(n)));
    }
  }
  void value(double x) {
    if (!std::isfinite(x)) return null();
    put(PyFloat_FromDouble(x));
  }
  void value(std::string_view s) { put(text(s)); }

 private:
  struct Key {
    const char* data = nullptr;
    std::size_t size = 0;
    PyObject* object = nullptr;
  };
  static constexpr std::size_t kKeySlots = 1021;

  static void check(PyObject* o) {
    if (o == nullptr) throw pybind11::error_already_set();
  }

  // The member names are the document's literals: one str for each, made once
  // and found again by the literal's address (a name at the address of an
  // earlier one of another size takes its slot).
  PyObject* key_object(std::string_view name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name.data());
    Key& k = keys_[(address ^ (address >> 7)) % kKeySlots];
    if (k.data == name.data() && k.size == name.size()) return k.object;
    PyObject* o = text(name);
    PyUnicode_InternInPlace(&o);
    Py_XDECREF(k.object);
    k = {name.data(), name.size(), o};
    return o;
  }

  static PyObject* text(std::string_view s) {
    for (const char c : s) {
      if (static_cast<unsigned char>(c) >= 0x80) return replaced(s);
    }
    PyObject* o = PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    check(o);
    return o;
  }

  // What the text's string is once read back: U+FFFD for each byte nlohmann replaces.
  static PyObject* replaced(std::string_view s) {
    using Json = nlohmann::ordered_json;
    const std::string escaped = Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string back = Json::parse(escaped).get<std::string>();
    PyObject* o = PyUnicode_DecodeUTF8(back.data(), static_cast<Py_ssize_t>(back.size()), "strict");
    check(o);
    return o;
  }

  void open(PyObject* container) {
    put(container);
    open_.push_back(container);  // held by its parent, or the root
  }

  // Places o (a new reference) into the container open, or as the root.
  void put(PyObject* o) {
    check(o);
    if (open_.empty()) {
      root_ = o;
      return;
    }
    PyObject* into = open_.back();
    const int failed = PyDict_Check(into) ? PyDict_SetItem(into, key_, o) : PyList_Append(into, o);
    Py_DECREF(o);
    if (failed != 0) throw pybind11::error_already_set();
  }

  PyObject* root_ = nullptr;
  PyObject* key_ = nullptr;
  std::vector<PyObject*> open_;  // borrowed: each is held by its parent or the root
  std::vector<Key> keys_ = std::vector<Key>(kKeySlots);
};

}  // namespace vestra::python
