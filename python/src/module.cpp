// vestra._vestra: the verification and the report library seen from Python.
//
// A thin layer: the catalogue is the report library's LoadedCatalogue, a
// verification is report::examine_text, and every field a Python report shows
// comes from report::json_document, the document vestra-report writes. The GIL
// is released while anything is read, verified, written or integrated, so
// threads verify at once. Nothing here is global but what the dict writer
// keeps of the member names (document_dict.hpp): a catalogue is shared by the
// documents verified against it only through the handle the caller holds.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bodies.hpp"
#include "document_dict.hpp"
#include "input/regular_file.hpp"
#include "report/one_ship.hpp"
#include "report/document.hpp"
#include "report/json_members.hpp"
#include "report/json_report.hpp"
#include "report/margins.hpp"
#include "report/message_text.hpp"
#include "emit/oem.hpp"
#include "trajectory/paths.hpp"
#include "vestra/version.hpp"

namespace py = pybind11;

namespace vestra::python {

using report::ShipLines;
using report::ship_lines;

namespace {

// ---- the catalogue ----

struct CatalogueHandle {
  // Copies of a handle share one table, and since it is const here, verifications running at the
  // same time only read it. A default-made handle holds null.
  std::shared_ptr<const report::LoadedCatalogue> loaded;

  // Dereferences without a null test, so the verifying functions call require_loaded before it;
  // handles made by load_catalogue hold a non-null pointer.
  const report::LoadedCatalogue& get() const { return *loaded; }
};

// A load that fails without throwing still returns a handle: the flag and the error travel inside
// the loaded catalogue, and the _Catalogue properties hand them to Python.
CatalogueHandle load_catalogue(const std::string& path) {
  // Allocated as non-const so that it can be filled below; it becomes const when the pointer moves
  // into the handle.
  auto loaded = std::make_shared<report::LoadedCatalogue>();
  {
    // The path is already a C++ string, so nothing in this block touches a Python object. The lock
    // is taken again at the closing brace.
    py::gil_scoped_release unlocked;
    *loaded = report::load_catalogue(path);
  }
  return CatalogueHandle{std::move(loaded)};
}

// ---- the files read ----

// The most of a solution file read into memory: far above any fleet the
// problem allows (a hundred ships of full-length flights take about 40 MB).
constexpr std::size_t kMaxSolutionBytes = std::size_t{1} << 30;

// OSError(errno, reason, path), which Python makes FileNotFoundError,
// IsADirectoryError, PermissionError, ... by the errno.
[[noreturn]] void raise_unread(const std::string& path, input::InputFailure why, int error_number) {
  const bool own = why == input::InputFailure::kNotRegular || why == input::InputFailure::kOutsideFolder ||
                   why == input::InputFailure::kReadFailed;
  const std::string reason = own ? input::failure_text(why) : std::strerror(error_number);
  PyErr_SetObject(PyExc_OSError, py::make_tuple(error_number, reason, path).ptr());
  throw py::error_already_set();
}

// The bytes of the solution file at path, read once; only a regular file is
// read, never waited for, and bounded. folder, when not empty, is the folder
// it was found in: a file outside it (a link that leads out) is not read.
py::bytes read_solution(const std::string& path, const std::string& folder) {
  std::string text;
  int error_number = 0;
  input::InputFailure why;
  {
    py::gil_scoped_release unlocked;
    why = input::read_regular_file(path, kMaxSolutionBytes, text, error_number, folder);
  }
  if (why != input::InputFailure::kNone) raise_unread(path, why, error_number);
  return py::bytes(text);
}

// Raises the OSError of an input file that is not read (see read_solution).
void check_input(const std::string& path) {
  input::InputFile file;
  {
    py::gil_scoped_release unlocked;
    file = input::InputFile::open(path);
  }
  if (!file.is_open()) raise_unread(path, file.failure(), file.error_number());
}

// ---- one document ----

struct DocumentHandle {
  // Changed only while verify_text or verify_ship builds the handle; the bound methods take it as
  // const.
  report::Document document;
  std::string summary;  // the JSON document with an empty list of checks
  int ship = 0;         // the ship verified on its own; 0 for the whole file
};

// The text of a solution as bytes the caller keeps alive.
std::string_view bytes_view(const py::bytes& text) {
  // The pointer leads into the bytes object itself, without a copy. Because a size is requested,
  // embedded zero bytes are accepted and counted as part of the text.
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(text.ptr(), &data, &size) != 0) throw py::error_already_set();
  return {data, static_cast<std::size_t>(size)};
}

// The match is exact and case-sensitive, so "All" is refused. Both callers convert the mode before
// the GIL is released and the long work begins.
Mode mode_of(const std::string& mode) {
  if (mode == "all") return Mode::kAll;
  if (mode == "first") return Mode::kFirst;
  throw py::value_error("mode must be 'all' or 'first', not '" + mode + "'");
}

// The checks are most of a large document: the summary leaves them out, and
// they are written only when asked for.
std::string summary_of(report::Document& d) {
  // The checks are moved out and back instead of copied, because the list can be large. Order
  // matters: the JSON must be written between the two moves.
  std::vector<Finding> checks = std::move(d.report.checks);
  // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
  // before the document is written.
  d.report.checks.clear();
  std::string json = report::json_document(d);
  d.report.checks = std::move(checks);
  return json;
}

// Covers both an empty handle and one whose load failed; the null test must come first because
// get() dereferences the pointer.
void require_loaded(const CatalogueHandle& catalogue) {
  if (!catalogue.loaded || !catalogue.get().loaded) throw py::value_error("the catalogue was not loaded");
}

// Arguments are checked with the GIL held, then the verification runs without it. The view stays
// valid meanwhile because the caller's reference keeps the immutable bytes object alive.
std::unique_ptr<DocumentHandle> verify_text(const CatalogueHandle& catalogue, const py::bytes& text,
                                            const std::string& name, const std::string& mode, int threads) {
  require_loaded(catalogue);
  const Mode m = mode_of(mode);
  const std::string_view view = bytes_view(text);
  auto handle = std::make_unique<DocumentHandle>();
  {
    py::gil_scoped_release unlocked;
    handle->document = report::examine_text(catalogue.get(), view, name, m, threads);
    // Written once, while the GIL is still released, so that reading summary_json later only
    // returns a stored string.
    handle->summary = summary_of(handle->document);
  }
  return handle;
}

std::string ship_count_text(std::size_t n) {
  return n == 1 ? "1 ship" : std::to_string(n) + " ships";
}

// A ship's line and byte ranges as the Python side keeps them: the 1-based
// first line, the last line, and the bytes they take.
using ShipRange = std::tuple<long long, long long, std::size_t, std::size_t>;

std::unique_ptr<DocumentHandle> verify_ship(const CatalogueHandle& catalogue, const py::bytes& text,
                                            const std::string& name, const std::string& mode, int ship,
                                            int threads, const std::vector<ShipRange>& ranges) {
  require_loaded(catalogue);
  const Mode m = mode_of(mode);
  if (ship < 1) throw py::value_error("ship IDs start at 1, not " + std::to_string(ship));
  if (static_cast<std::size_t>(ship) > ranges.size()) {
    throw py::value_error("the solution has no ship " + std::to_string(ship) + ": the reader finds " +
                          ship_count_text(ranges.size()) + " in " + name);
  }
  const std::string_view view = bytes_view(text);
  const auto& [first, last, first_byte, end_byte] = ranges[static_cast<std::size_t>(ship) - 1];
  if (first < 1 || last < first || first_byte > end_byte || end_byte > view.size()) {
    throw py::value_error("the ship's lines do not belong to this text");
  }
  const ShipLines lines{first - 1, last, first_byte, end_byte};
  auto handle = std::make_unique<DocumentHandle>();
  handle->ship = ship;
  {
    py::gil_scoped_release unlocked;
    handle->document = report::examine_ship(catalogue.get(), view, lines, ship, name, m, threads);
    handle->summary = summary_of(handle->document);
  }
  return handle;
}

std::vector<ShipRange> ship_line_ranges(const py::bytes& text, int threads) {
  const std::string_view view = bytes_view(text);
  std::vector<ShipLines> all;
  {
    py::gil_scoped_release unlocked;
    all = ship_lines(view, threads);
  }
  std::vector<ShipRange> out;
  for (const ShipLines& s : all) out.emplace_back(s.first + 1, s.end, s.first_byte, s.end_byte);
  return out;
}

// Built anew on each call, this time with the checks included; the handle is only read.
std::string full_json(const DocumentHandle& h) {
  py::gil_scoped_release unlocked;
  return report::json_document(h.document);
}

// What json.loads(full_json(h)) gives, made without the text.
// The collector is held off while the dicts are made: they hold no cycle, and
// a large document makes a hundred thousand of them, each a collection's
// count closer, the collections then walking every young object made.
py::object document_dict(const DocumentHandle& h) {
  struct CollectorOff {
    int was = PyGC_Disable();
    ~CollectorOff() {
      if (was != 0) PyGC_Enable();
    }
  } off;
  DictWriter w;
  report::write_json_document(w, h.document, nullptr);
  return w.take();
}

std::vector<std::size_t> closest_calls(const DocumentHandle& h, std::size_t count) {
  const std::vector<Finding>& checks = h.document.report.checks;
  std::vector<std::size_t> out;
  for (const Finding* f : report::closest_calls(h.document.report, count)) {
    // The returned pointers lead into the report's own checks vector, so subtracting its start
    // gives the index. With checks starting at c, a pointer to c + 12 yields 12.
    out.push_back(static_cast<std::size_t>(f - checks.data()));
  }
  return out;
}

std::vector<int> ship_ids(const DocumentHandle& h) {
  std::vector<int> ids;
  for (const ShipClass& s : h.document.report.ships) ids.push_back(s.id);
  return ids;
}

// Searches by ID rather than position: a document for ship 7 alone holds one record, at index 0,
// with ID 7. The reference points into the handle and is valid only while that lives.
const ShipClass& ship_record(const DocumentHandle& h, int ship) {
  const std::vector<ShipClass>& ships = h.document.report.ships;
  for (const ShipClass& s : ships) {
    if (s.id == ship) return s;
  }
  if (ships.empty()) {
    throw py::value_error("the report holds no ship records: the solution's lines or structure failed their "
                          "checks before the ships were built (see findings)");
  }
  // The empty list was handled above, so front() and back() exist here.
  throw py::value_error("the report has no ship " + std::to_string(ship) + " (its ships: " +
                        std::to_string(ships.front().id) + " to " + std::to_string(ships.back().id) + ")");
}

// The record is looked up before the GIL is released, and the one-element span refers to it in
// place without copying the ship.
std::vector<trajectory::ArcPath> paths_of(const DocumentHandle& h, int ship) {
  const ShipClass& record = ship_record(h, ship);
  py::gil_scoped_release unlocked;
  return trajectory::arc_paths(std::span<const ShipClass>(&record, 1));
}

constexpr py::ssize_t kColumns = 8;

// Writes points.size() rows from the given row on, without bounds checks, so the caller must have
// sized the array. The row is passed by value; the caller advances its own counter.
void fill_rows(py::detail::unchecked_mutable_reference<double, 2>& out, py::ssize_t row,
               const std::vector<trajectory::PathPoint>& points) {
  for (const trajectory::PathPoint& p : points) {
    out(row, 0) = p.epoch;
    // Position fills columns 1 to 3 and velocity columns 4 to 6, between the epoch in column 0 and
    // the mass in column 7.
    for (int k = 0; k < 3; ++k) {
      out(row, 1 + k) = p.r[k];
      out(row, 4 + k) = p.v[k];
    }
    out(row, 7) = p.mass;
    ++row;
  }
}

// An arc without points gives an array of shape (0, 8), so the column count holds even then.
py::array_t<double> points_array(const std::vector<trajectory::PathPoint>& points) {
  py::array_t<double> a({static_cast<py::ssize_t>(points.size()), kColumns});
  auto out = a.mutable_unchecked<2>();
  fill_rows(out, 0, points);
  return a;
}

// Counts the rows of all arcs first, so the array is allocated once. Arcs of 3 and 5 points give 8
// rows, the second arc starting at row 3; ship_arcs keeps the arcs apart instead.
py::array_t<double> ship_trajectory(const DocumentHandle& h, int ship) {
  const std::vector<trajectory::ArcPath> paths = paths_of(h, ship);
  py::ssize_t n = 0;
  for (const trajectory::ArcPath& p : paths) n += static_cast<py::ssize_t>(p.points.size());
  py::array_t<double> a({n, kColumns});
  auto out = a.mutable_unchecked<2>();
  py::ssize_t row = 0;
  for (const trajectory::ArcPath& p : paths) {
    fill_rows(out, row, p.points);
    row += static_cast<py::ssize_t>(p.points.size());
  }
  return a;
}

py::list ship_arcs(const DocumentHandle& h, int ship) {
  const std::vector<trajectory::ArcPath> paths = paths_of(h, ship);
  py::list out;
  for (const trajectory::ArcPath& p : paths) {
    out.append(py::make_tuple(p.start_line, p.end_line, p.integrated, p.complete, points_array(p.points),
                              p.left_out()));
  }
  return out;
}

// The ship's OEM file, as vestra-report --oem writes it, dated now.
std::string ship_oem(const DocumentHandle& h, int ship) {
  const ShipClass& record = ship_record(h, ship);
  std::vector<report::DumpFile> files;
  {
    py::gil_scoped_release unlocked;
    const std::span<const ShipClass> one(&record, 1);
    const std::vector<trajectory::ArcPath> paths = trajectory::arc_paths(one);
    report::OemOptions options;
    if (const auto now = report::oem_creation_date(static_cast<std::int64_t>(std::time(nullptr)))) {
      options.creation_date = *now;
    }
    files = report::oem_files(one, paths, options);
  }
  if (files.empty()) {
    throw py::value_error("ship " + std::to_string(ship) +
                          " has no state that can be written to an OEM file (none finite, or none within the years "
                          "0001 to 9999)");
  }
  return std::move(files.front().text);
}

}  // namespace

}  // namespace vestra::python

PYBIND11_MODULE(_vestra, m) {
  using namespace vestra::python;
  m.doc() = "The compiled core of the vestra package: use the classes and functions of vestra itself.";
  m.attr("__version__") = vestra::kVersion;
  m.attr("schema_version") = std::string(vestra::report::kSchemaVersion);

  py::class_<CatalogueHandle>(m, "_Catalogue", "An asteroid catalogue loaded once (see vestra.Catalogue).")
      .def_property_readonly("path", [](const CatalogueHandle& c) { return c.get().path; })
      .def_property_readonly("loaded", [](const CatalogueHandle& c) { return c.get().loaded; })
      .def_property_readonly("sample", [](const CatalogueHandle& c) { return c.get().sample; })
      .def_property_readonly("asteroids", [](const CatalogueHandle& c) { return c.get().catalogue.rows().size(); })
      .def_property_readonly("error_code",
                             [](const CatalogueHandle& c) { return std::string(c.get().error.code()); })
      .def_property_readonly("error_missing", [](const CatalogueHandle& c) {
        return !c.get().loaded && c.get().error.id == vestra::msg::Id::ErrorA00_catalogue;
      })
      .def_property_readonly("error_record", [](const CatalogueHandle& c) { return c.get().error.line; })
      .def_property_readonly("error_message",
                             [](const CatalogueHandle& c) { return vestra::report::message_text(c.get().error); });

  m.def("_read_solution", &read_solution, py::arg("path"), py::arg("folder"),
        "The bytes of a regular file, read once; OSError for anything else, or one outside folder.");
  m.def("_check_input", &check_input, py::arg("path"),
        "Raises the OSError of a file that is not read: missing, not a regular file, ...");
  m.def("_load_catalogue", &load_catalogue, py::arg("path"),
        "Loads the catalogue file at path; the result says whether it was loaded and why not.");

  py::class_<DocumentHandle>(m, "_Document", "One verified solution (see vestra.Report).")
      .def_property_readonly("ship", [](const DocumentHandle& h) { return h.ship; })
      .def_property_readonly(
          "summary_json", [](const DocumentHandle& h) { return h.summary; },
          "The JSON document with an empty list of checks.")
      .def("json", &full_json, "The JSON document vestra-report writes, on one line.")
      .def("dict", &document_dict, "json.loads of json(), made without the text.")
      .def("closest_calls", &closest_calls, py::arg("count"),
           "Indices into the checks of the passing checks nearest their limits, one per code, nearest first.")
      .def("ship_ids", &ship_ids, "The IDs of the ship records the report holds.")
      .def("trajectory", &ship_trajectory, py::arg("ship"),
           "The re-integrated states of the ship's arcs, one row per step: epoch, x, y, z, vx, vy, vz, mass.")
      .def("arcs", &ship_arcs, py::arg("ship"),
           "Per arc of the ship: (start line, end line, integrated, complete, states).")
      .def("oem", &ship_oem, py::arg("ship"), "The ship's re-integrated states as an OEM file (KVN text).");

  m.def("_verify", &verify_text, py::arg("catalogue"), py::arg("text"), py::arg("name"), py::arg("mode"),
        py::arg("threads"), "Verifies the text of a solution file against a loaded catalogue.");
  m.def("_verify_ship", &verify_ship, py::arg("catalogue"), py::arg("text"), py::arg("name"), py::arg("mode"),
        py::arg("ship"), py::arg("threads"), py::arg("ranges"), "Verifies one ship of the text as the file that holds it alone would be.");
  m.def("_ship_lines", &ship_line_ranges, py::arg("text"), py::arg("threads") = 1,
        "The 1-based first and last line of each ship, as the reader counts them, and the bytes they take.");

  m.def(
      "_planet_states", [](int id, const py::object& mjd) { return body_states({}, id, mjd); }, py::arg("id"),
      py::arg("mjd"), "The states (km, km/s) of planet id at the epochs mjd, as the checks compute them.");
  m.def(
      "_asteroid_states",
      [](const CatalogueHandle& catalogue, int id, const py::object& mjd) {
        require_loaded(catalogue);
        return body_states(catalogue.get().catalogue.rows(), id, mjd);
      },
      py::arg("catalogue"), py::arg("id"), py::arg("mjd"),
      "The states (km, km/s) of body id at the epochs mjd on the catalogue's table, as the checks compute them.");
  m.def("_constants", &problem_constants, "The problem's constants, as the checks use them.");
}
