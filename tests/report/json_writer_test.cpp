// The JSON writer writes what nlohmann's compact dump writes, byte for byte:
// strings of every byte (U+FFFD for bytes that are not UTF-8), doubles of
// random bits, the integers at their ends, nesting; and a whole document is
// the dump of its own parse.

#include "report/json_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "report/json_report.hpp"
#include "report/report_fixtures.hpp"

namespace {

namespace rf = vestra::testing::reports;
using Json = nlohmann::ordered_json;
using vestra::report::JsonWriter;

std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

template <typename T>
std::string written(const T& x) {
  std::string out;
  JsonWriter w(out);
  w.value(x);
  return out;
}

TEST(JsonWriter, StringsOfEveryByteAreEscapedAsNlohmannDoes) {
  for (int b = 0; b < 256; ++b) {
    const std::string s = "a" + std::string(1, static_cast<char>(b)) + "z";
    EXPECT_EQ(written(s), dumped(Json(s))) << "byte " << b;
  }
  const std::vector<std::string> cases = {
      "",
      "plain ASCII",
      "quote \" backslash \\ slash /",
      "\x7f",
      "caf\xc3\xa9",                    // UTF-8
      "\xe2\x82\xac \xf0\x9f\x98\x80",  // three and four bytes
      "\xc3",                           // cut short
      "\xe2\x82",
      "\xc3\x28",          // a lead byte, then no continuation
      "\x80\x80",          // continuations alone
      "\xed\xa0\x80",      // a surrogate
      "\xc0\xaf",          // overlong
      "\xf4\x90\x80\x80",  // past U+10FFFF
      "\xff\xfe\x01\"",
      "Result\xff\n\t.txt",
  };
  for (const std::string& s : cases) EXPECT_EQ(written(s), dumped(Json(s))) << s;
}

TEST(JsonWriter, DoublesAreTheShortestFormNlohmannWrites) {
  std::vector<double> xs = {0.0,
                            -0.0,
                            1.0,
                            -1.5,
                            1e-5,
                            1e-4,
                            123456789012345.0,
                            1e15,
                            1e16,
                            1e17,
                            0.1,
                            1.0 / 3.0,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max()};
  std::mt19937_64 rng(29);
  for (int k = 0; k < 20000; ++k) {
    const double x = std::bit_cast<double>(rng());
    if (std::isfinite(x)) xs.push_back(x);
  }
  std::uniform_real_distribution<double> near(-1e5, 1e5);
  for (int k = 0; k < 5000; ++k) xs.push_back(near(rng));
  for (const double x : xs) EXPECT_EQ(written(x), dumped(Json(x))) << std::bit_cast<std::uint64_t>(x);
  // What nlohmann writes for a double that is not finite.
  EXPECT_EQ(written(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(written(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(written(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWriter, IntegersBooleansAndNull) {
  EXPECT_EQ(written(std::numeric_limits<long long>::min()), dumped(Json(std::numeric_limits<long long>::min())));
  EXPECT_EQ(written(std::numeric_limits<long long>::max()), dumped(Json(std::numeric_limits<long long>::max())));
  EXPECT_EQ(written(std::numeric_limits<std::uint64_t>::max()),
            dumped(Json(std::numeric_limits<std::uint64_t>::max())));
  EXPECT_EQ(written(0), "0");
  EXPECT_EQ(written(-7), "-7");
  EXPECT_EQ(written(true), "true");
  EXPECT_EQ(written(false), "false");
  EXPECT_EQ(written(nullptr), "null");
}

TEST(JsonWriter, NestingAndEmptyMembersAsNlohmannOrdersThem) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.member("a", 1);
  w.key("empty object");
  w.begin_object();
  w.end_object();
  w.key("empty array");
  w.begin_array();
  w.end_array();
  w.key("nested");
  w.begin_array();
  w.begin_object();
  w.member("k\"ey", std::vector<long long>{1, 2});
  w.end_object();
  w.value(2.5);
  w.null();
  w.begin_array();
  w.end_array();
  w.end_array();
  w.member("z", std::optional<long long>());
  w.member("y", std::optional<long long>(3));
  w.end_object();
  Json j;
  j["a"] = 1;
  j["empty object"] = Json::object();
  j["empty array"] = Json::array();
  j["nested"] = Json::array({{{"k\"ey", {1, 2}}}, 2.5, nullptr, Json::array()});
  j["z"] = nullptr;
  j["y"] = 3;
  EXPECT_EQ(out, dumped(j));
}

// A whole document, every check kept, under a name of bytes that need
// escaping or replacing: its text is nlohmann's dump of its own parse, so no
// number or string is written in another form than nlohmann's.
TEST(JsonWriter, ADocumentIsTheDumpOfItsParse) {
  for (const vestra::Mode mode : {vestra::Mode::kAll, vestra::Mode::kFirst}) {
    for (const std::string& text : {rf::mining_sample().text, rf::mining_sample().text + "\n1 2 x\n"}) {
      const vestra::report::Document d = vestra::report::examine_text(rf::sample_catalogue(), text,
                                                                      "Res\"ult\xff\x01\\.txt", mode);
      const std::string doc = vestra::report::json_document(d);
      EXPECT_EQ(doc, dumped(Json::parse(doc)));
      EXPECT_NE(doc.find("\"checks\":[{"), std::string::npos);
    }
  }
}

}  // namespace
