/*
 * Walks a document and its schema down together and stops at the first mismatch. One recursive
 * function does the work: it extends a path such as $.a[2] as it descends, and an empty string
 * coming back means the value fits. The root schema stays at hand to resolve references, and
 * compiled patterns are kept between calls, so a checker reused on many documents compiles each
 * pattern once.
 */
#pragma once
// A small JSON Schema checker for the fuzz targets: the keywords the report's
// schema uses (type, required, properties, additionalProperties, items, $ref to
// #/$defs, oneOf, anyOf, enum, const, minimum, maximum, pattern). Returns the
// first place a document breaks the schema, or an empty string.

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace vestra::fuzz {

class SchemaCheck {
 public:
  explicit SchemaCheck(nlohmann::json schema) : root_(std::move(schema)) {}

  std::string check(const nlohmann::json& doc) { return at(root_, doc, "$"); }

 private:
  static bool has_type(const nlohmann::json& v, const std::string& t) {
    if (t == "object") return v.is_object();
    if (t == "array") return v.is_array();
    if (t == "string") return v.is_string();
    // True for signed and unsigned integers, but not for 2.0, which the parser stores as floating
    // point.
    if (t == "integer") return v.is_number_integer();
    if (t == "number") return v.is_number();
    if (t == "boolean") return v.is_boolean();
    if (t == "null") return v.is_null();
    return false;
  }

  // The definition replaces the referring schema, so keywords beside a $ref are not applied. The
  // prefix is cut off by length, "#/$defs/x" giving "x", and the const lookup needs an existing
  // key: every $ref must name an entry directly under $defs.
  const nlohmann::json& resolve(const nlohmann::json& s) const {
    if (!s.is_object() || !s.contains("$ref")) return s;
    const std::string ref = s["$ref"];
    const std::string prefix = "#/$defs/";
    return root_["$defs"][ref.substr(prefix.size())];
  }

  std::string at(const nlohmann::json& schema_in, const nlohmann::json& v, const std::string& where) {
    const nlohmann::json& s = resolve(schema_in);
    // An additionalProperties of false arrives here through the recursion and rejects the extra
    // member under its own path.
    if (s.is_boolean()) return s.get<bool>() ? "" : where + ": not allowed";
    if (s.contains("type")) {
      bool ok = false;
      if (s["type"].is_string()) {
        ok = has_type(v, s["type"]);
      } else {
        for (const auto& t : s["type"]) ok = ok || has_type(v, t);
      }
      if (!ok) return where + ": type " + s["type"].dump();
    }
    if (s.contains("enum")) {
      bool ok = false;
      for (const auto& e : s["enum"]) ok = ok || e == v;
      if (!ok) return where + ": not one of " + s["enum"].dump();
    }
    if (s.contains("const") && s["const"] != v) return where + ": not " + s["const"].dump();
    if (v.is_number()) {
      if (s.contains("minimum") && v.get<double>() < s["minimum"].get<double>()) return where + ": below its minimum";
      if (s.contains("maximum") && v.get<double>() > s["maximum"].get<double>()) return where + ": above its maximum";
    }
    if (v.is_string() && s.contains("pattern")) {
      const std::string p = s["pattern"];
      auto it = patterns_.find(p);
      if (it == patterns_.end()) it = patterns_.emplace(p, std::regex(p)).first;
      // The search is unanchored, so a pattern that must cover the whole string needs its own ^
      // and $.
      if (!std::regex_search(v.get<std::string>(), it->second)) return where + ": does not match " + p;
    }
    for (const char* key : {"oneOf", "anyOf"}) {
      if (!s.contains(key)) continue;
      int matches = 0;
      // Each alternative is checked in full against the same value and its error text is dropped.
      // With two matches oneOf fails and anyOf passes.
      for (const auto& alt : s[key]) matches += at(alt, v, where).empty() ? 1 : 0;
      if (std::string(key) == "oneOf" ? matches != 1 : matches == 0) return where + ": " + key + " matches " + std::to_string(matches);
    }
    if (v.is_object()) {
      if (s.contains("required")) {
        for (const auto& k : s["required"]) {
          if (!v.contains(k.get<std::string>())) return where + ": no " + k.get<std::string>();
        }
      }
      for (const auto& [k, value] : v.items()) {
        // A named property is checked by its own schema only; a member that neither keyword covers
        // is accepted.
        if (s.contains("properties") && s["properties"].contains(k)) {
          std::string e = at(s["properties"][k], value, where + "." + k);
          if (!e.empty()) return e;
        } else if (s.contains("additionalProperties")) {
          std::string e = at(s["additionalProperties"], value, where + "." + k);
          if (!e.empty()) return e;
        }
      }
    }
    if (v.is_array() && s.contains("items")) {
      for (std::size_t i = 0; i < v.size(); ++i) {
        std::string e = at(s["items"], v[i], where + "[" + std::to_string(i) + "]");
        if (!e.empty()) return e;
      }
    }
    return "";
  }

  nlohmann::json root_;
  std::map<std::string, std::regex> patterns_;
};

}  // namespace vestra::fuzz
