#pragma once
// The JSON document as the Python objects json.loads makes of its text, made
// straight from the document (report::write_json_document) without the text:
// dicts in the members' order, lists, str, int, float (a double that is not
// finite is None, as the text's null), True, False, None. A string with a byte
// past ASCII goes through nlohmann's escaper and back, so that the bytes that
// are not UTF-8 become U+FFFD exactly as in the text. Needs the GIL.
//
// A large document is a few hundred thousand small objects, and making them
// is most of its time, so each is made once where it can be:
// - a container's values are gathered first and the container made when it
//   closes, at its size: a list by PyList_New(n), a dict as a copy of a dict of
//   the same names in the same order, made once (no table grown member by
//   member), its values then set name by name;
// - an int, a float or a short str is immutable, so one object of each value
//   is shared by every place that holds it (a check's code, unit, lines,
//   limit, ...); every dict and list, which a caller may change, is new.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "report/json_writer.hpp"

namespace vestra::python {

namespace dict_detail {

inline void check(PyObject* o) {
  if (o == nullptr) throw pybind11::error_already_set();
}

inline std::size_t mixed(std::uint64_t x) {
  x ^= x >> 29;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 32;
  return static_cast<std::size_t>(x);
}

// The objects of the values met last, found again by their key: a slot per
// hash of the key, which the last value of that hash takes. Holds a reference
// to each object until release().
template <typename K, std::size_t N>
class Recent {
 public:
  Recent() = default;
  Recent(const Recent&) = delete;
  Recent& operator=(const Recent&) = delete;
  ~Recent() { release(); }

  // The object of key k (a new reference), made by make() (a new reference,
  // or null with Python's error set) unless the slot of k holds it.
  template <typename Make>
  PyObject* get(K k, std::size_t hash, Make&& make) {
    Slot& s = slots_[hash & (N - 1)];
    if (s.object == nullptr || !(s.key == k)) {
      PyObject* o = make();
      check(o);
      Py_XDECREF(s.object);
      s = {k, o};
    }
    Py_INCREF(s.object);
    return s.object;
  }

  void release() {
    for (Slot& s : slots_) {
      Py_XDECREF(s.object);
      s.object = nullptr;
    }
  }

 private:
  struct Slot {
    K key{};
    PyObject* object = nullptr;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(N);
};

// The longest str shared: a check's code, unit or quantity, not its message.
inline constexpr std::size_t kSharedText = 64;
inline constexpr std::size_t kSlots = 1024;

// A hash of a short text (at most kSharedText bytes).
inline std::size_t text_hash(std::string_view s) {
  std::uint64_t h = s.size() * 0x9e3779b97f4a7c15ULL;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdULL;
  }
  // The last 1 to 7 bytes in two loads of a fixed size that may overlap.
  const std::size_t r = s.size() - i;
  const char* p = s.data() + i;
  if (r >= 4) {
    std::uint32_t a;
    std::uint32_t b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + r - 4, 4);
    h = (h ^ (a | std::uint64_t{b} << 32)) * 0xff51afd7ed558ccdULL;
  } else if (r > 0) {
    const auto byte = [&](std::size_t k) { return std::uint64_t{static_cast<unsigned char>(p[k])}; };
    h = (h ^ (byte(0) | byte(r / 2) << 8 | byte(r - 1) << 16)) * 0xff51afd7ed558ccdULL;
  }
  return mixed(h);
}

// A short str found again by its text: a slot per hash, which the last text
// of that hash takes.
struct Text {
  std::size_t size = 0;
  PyObject* object = nullptr;
  char bytes[kSharedText];

  bool holds(std::string_view s) const {
    return object != nullptr && size == s.size() && std::memcmp(bytes, s.data(), size) == 0;
  }
  void take(std::string_view s, PyObject* o) {
    Py_XDECREF(object);
    size = s.size();
    object = o;
    std::memcpy(bytes, s.data(), s.size());
  }
};

// A dict of names, each with None, and the names.
struct Shape {
  std::size_t first = 0;  // its names in Scratch::shape_names
  std::size_t size = 0;
  PyObject* dict = nullptr;
};
inline constexpr std::size_t kMostShapes = 64;

struct Open {
  std::size_t first = 0;  // where its values start
  PyObject* name = nullptr;
};

// What the writers keep from one document to the next: the strs of the
// member names, the dicts of the names of each kind of object, the slots of
// the tables and the room of the stacks (the values of a document are let go
// of when its writer ends). One for the
// process, made once and never freed (it holds Python objects, which are not
// released after the interpreter ends); a writer uses it only with the GIL
// held, which it never lets go of, so one writer at a time.
struct Scratch {
  std::vector<PyObject*> values;                        // new references: the values of the containers open
  std::vector<PyObject*> names;                         // borrowed: the name of each, in an object
  std::vector<Open> open;                               // the containers open, the innermost last
  std::vector<Text> keys = std::vector<Text>(kSlots);   // the member names, interned
  std::vector<Text> texts = std::vector<Text>(kSlots);  // the short values
  std::vector<PyObject*> retired;  // names whose slot another took, while a name of a value gathered
  std::vector<Shape> shapes;
  std::vector<PyObject*> shape_names;  // borrowed: each shape's dict holds its names
  Recent<long long, 4096> ints;
  Recent<std::uint64_t, 4096> floats;  // by their bits
  bool busy = false;

  static Scratch& kept() {
    static Scratch* const s = new Scratch();
    return *s;
  }
};

}  // namespace dict_detail

class DictWriter : public report::JsonComposites<DictWriter> {
 public:
  using report::JsonComposites<DictWriter>::value;

  // On the process's scratch, or on one of its own in a writer made while another writes.
  DictWriter()
      : own_(dict_detail::Scratch::kept().busy ? std::make_unique<dict_detail::Scratch>() : nullptr),
        s_(own_ ? *own_ : dict_detail::Scratch::kept()) {
    s_.busy = true;
  }
  DictWriter(const DictWriter&) = delete;
  DictWriter& operator=(const DictWriter&) = delete;
  ~DictWriter() {
    for (PyObject* o : s_.values) Py_DECREF(o);
    s_.values.clear();
    s_.names.clear();
    s_.open.clear();
    for (PyObject* o : s_.retired) Py_DECREF(o);
    s_.retired.clear();
    s_.ints.release();
    s_.floats.release();
    for (dict_detail::Text& t : s_.texts) {
      Py_XDECREF(t.object);
      t.object = nullptr;
    }
    s_.busy = false;
    if (own_) {
      for (const dict_detail::Text& k : s_.keys) Py_XDECREF(k.object);
      for (const dict_detail::Shape& s : s_.shapes) Py_DECREF(s.dict);
    }
  }

  // The whole value written, once every container is closed.
  pybind11::object take() {
    if (s_.values.size() != 1 || !s_.open.empty()) throw std::logic_error("the document is not closed");
    PyObject* r = s_.values.back();
    s_.values.clear();
    s_.names.clear();
    return pybind11::reinterpret_steal<pybind11::object>(r);
  }

  void begin_object() { s_.open.push_back({s_.values.size(), key_}); }
  void end_object() { close(true); }
  void begin_array() { s_.open.push_back({s_.values.size(), key_}); }
  void end_array() { close(false); }

  void key(std::string_view name) {
    if (name.size() > dict_detail::kSharedText) {
      PyObject* o = text(name);
      PyUnicode_InternInPlace(&o);
      s_.retired.push_back(o);
      key_ = o;
      return;
    }
    dict_detail::Text& k = s_.keys[dict_detail::text_hash(name) & (dict_detail::kSlots - 1)];
    if (!k.holds(name)) {
      PyObject* o = text(name);
      PyUnicode_InternInPlace(&o);
      if (k.object != nullptr) s_.retired.push_back(k.object);  // still the name of a value gathered
      k.object = nullptr;
      k.take(name, o);
    }
    key_ = k.object;
  }

  void null() {
    Py_INCREF(Py_None);
    put(Py_None);
  }
  void value(bool b) {
    PyObject* o = b ? Py_True : Py_False;
    Py_INCREF(o);
    put(o);
  }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) void value(T n) {
    if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(long long)) {
      integer(static_cast<long long>(n));
    } else {
      if (n > static_cast<unsigned long long>(LLONG_MAX)) return put(PyLong_FromUnsignedLongLong(n));
      integer(static_cast<long long>(n));
    }
  }
  void value(double x) {
    if (!std::isfinite(x)) return null();
    const auto bits = std::bit_cast<std::uint64_t>(x);
    put(s_.floats.get(bits, dict_detail::mixed(bits), [&] { return PyFloat_FromDouble(x); }));
  }
  void value(std::string_view s) {
    if (s.size() > dict_detail::kSharedText) return put(text(s));
    dict_detail::Text& t = s_.texts[dict_detail::text_hash(s) & (dict_detail::kSlots - 1)];
    if (!t.holds(s)) t.take(s, text(s));
    Py_INCREF(t.object);
    put(t.object);
  }

 private:
  static PyObject* text(std::string_view s) {
    for (const char c : s) {
      if (static_cast<unsigned char>(c) >= 0x80) return replaced(s);
    }
    PyObject* o = PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    dict_detail::check(o);
    return o;
  }

  // What the text's string is once read back: U+FFFD for each byte nlohmann replaces.
  static PyObject* replaced(std::string_view s) {
    using Json = nlohmann::ordered_json;
    const std::string escaped = Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string back = Json::parse(escaped).get<std::string>();
    PyObject* o = PyUnicode_DecodeUTF8(back.data(), static_cast<Py_ssize_t>(back.size()), "strict");
    dict_detail::check(o);
    return o;
  }

  void integer(long long n) {
    put(s_.ints.get(n, dict_detail::mixed(static_cast<std::uint64_t>(n)), [&] { return PyLong_FromLongLong(n); }));
  }

  // Places o (a new reference) as the next value of the container open, or as the root.
  void put(PyObject* o) {
    dict_detail::check(o);
    s_.values.push_back(o);
    s_.names.push_back(key_);
  }

  // Makes the container open of the values gathered since it opened, and
  // places it under the name it opened with.
  void close(bool object) {
    const dict_detail::Open o = s_.open.back();
    s_.open.pop_back();
    const std::size_t n = s_.values.size() - o.first;
    PyObject* made = object ? dict_of(o.first, n) : list_of(o.first, n);
    s_.values.resize(o.first);
    s_.names.resize(o.first);
    key_ = o.name;
    put(made);
  }

  PyObject* list_of(std::size_t first, std::size_t n) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(n));
    if (list == nullptr) {
      for (std::size_t i = 0; i < n; ++i) Py_DECREF(s_.values[first + i]);
      s_.values.resize(first);
      throw pybind11::error_already_set();
    }
    for (std::size_t i = 0; i < n; ++i) PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), s_.values[first + i]);
    return list;
  }

  PyObject* dict_of(std::size_t first, std::size_t n) {
    PyObject* const* names = s_.names.data() + first;
    PyObject* const* values = s_.values.data() + first;
    PyObject* shape = n != 0 ? shape_of(names, n) : nullptr;
    // A copy of a dict of the same names takes their table whole: setting
    // each value then finds its name in place, with no table grown.
    PyObject* dict = shape != nullptr ? PyDict_Copy(shape) : PyDict_New();
    int failed = dict == nullptr ? -1 : 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (failed == 0) failed = PyDict_SetItem(dict, names[i], values[i]);
      Py_DECREF(values[i]);
    }
    if (failed != 0) {
      Py_XDECREF(dict);
      s_.values.resize(first);
      throw pybind11::error_already_set();
    }
    return dict;
  }

  // The dict of these names, each with None, made the first time they come;
  // null, with no error set, past the most kept.
  PyObject* shape_of(PyObject* const* names, std::size_t n) {
    for (const dict_detail::Shape& s : s_.shapes) {
      if (s.size == n && std::equal(names, names + n, s_.shape_names.begin() + static_cast<std::ptrdiff_t>(s.first))) {
        return s.dict;
      }
    }
    if (s_.shapes.size() == dict_detail::kMostShapes) return nullptr;
    PyObject* dict = PyDict_New();
    dict_detail::check(dict);
    for (std::size_t i = 0; i < n; ++i) {
      if (PyDict_SetItem(dict, names[i], Py_None) != 0) {
        Py_DECREF(dict);
        throw pybind11::error_already_set();
      }
    }
    s_.shapes.push_back({s_.shape_names.size(), n, dict});
    s_.shape_names.insert(s_.shape_names.end(), names, names + n);
    return dict;
  }

  std::unique_ptr<dict_detail::Scratch> own_;
  dict_detail::Scratch& s_;
  PyObject* key_ = nullptr;  // the name of the next member
};

}  // namespace vestra::python
