// A text in memory read in pieces by several threads holds what reading it
// line by line holds: the same values (bit for bit), event lines, lists of each
// kind and ship starts, wherever the cuts fall (between ships, inside one, on
// lines of every form). A text with a line that fails anywhere is not taken
// from the pieces: it is read line by line, with the same findings.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/solution_file.hpp"
#include "model/finding.hpp"
#include "parallel/worker_pool.hpp"
#include "support/support.hpp"

namespace {

using vestra::input::ReaderLimits;
using vestra::input::SolutionFile;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Lines that pass their own checks: ships 1, 2, ... of a few to many lines
// each, event lines of every kind and thrust lines, mostly plain, some with
// tabs, leading blanks or other number forms the tokenizer's way reads.
std::string passing_text(std::size_t lines, int seed, int lines_per_ship) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
  const auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  const int events[] = {0, -2, -3, -4, 1, 17, 60000};
  std::string text;
  int ship = 1;
  char line[256];
  for (std::size_t k = 0; k < lines; ++k) {
    if (k != 0 && static_cast<int>(rng() % static_cast<std::uint64_t>(lines_per_ship)) == 0) ++ship;
    const double epoch = 64330.0 + static_cast<double>(rng() % 5000000) * 1e-3;
    const char* sep = chance(5) ? "\t" : " ";
    const char* lead = chance(3) ? " " : "";
    if (chance(20)) {
      std::snprintf(line, sizeof line, "%s%d%s%d %.17g %.17g %.17g %.17g %.6g %.6g %.6g %.17g", lead, ship, sep,
                    events[rng() % 7], epoch, 1.5e8 * 0.37, -2.5e7, 1e3, 1.0, 2.0, 3.0, 2000.0 - static_cast<double>(k));
    } else {
      std::snprintf(line, sizeof line, "%s%d%s-1 %.17g %s %.17g %.17g", lead, ship, sep, epoch,
                    chance(3) ? "+1.5e-3" : "0.0024685510691746294", -0.0085774466218350321,
                    static_cast<double>(rng() % 1000) * 1e-5);
    }
    if (k != 0) text += '\n';
    text += line;
  }
  return text;
}

struct Read {
  SolutionFile file;
  std::vector<vestra::Finding> findings;
};

Read line_by_line(const std::string& text) {
  Read r;
  vestra::Recorder recorder(vestra::Mode::kAll);
  vestra::input::read_lines(vestra::input::ByteSource(std::string_view(text)), ReaderLimits{}, r.file, recorder);
  r.findings = recorder.take_findings();
  return r;
}

ReaderLimits in_pieces(int threads, std::size_t min_piece_bytes) {
  ReaderLimits limits;
  limits.threads = threads;
  limits.pool = vestra::parallel::process_pool();
  limits.min_piece_bytes = min_piece_bytes;
  return limits;
}

void expect_same_file(const SolutionFile& a, const SolutionFile& b) {
  ASSERT_EQ(a.values->size(), b.values->size());
  for (std::size_t k = 0; k < a.values->size(); ++k) ASSERT_EQ(bits((*a.values)[k]), bits((*b.values)[k])) << k;
  ASSERT_EQ(a.events.size(), b.events.size());
  for (std::size_t k = 0; k < a.events.size(); ++k) {
    ASSERT_EQ(a.events[k].line, b.events[k].line) << k;
    ASSERT_EQ(a.events[k].id, b.events[k].id) << k;
    ASSERT_EQ(a.events[k].values, b.events[k].values) << k;
  }
  EXPECT_EQ(a.launch, b.launch);
  EXPECT_EQ(a.venus, b.venus);
  EXPECT_EQ(a.earth, b.earth);
  EXPECT_EQ(a.mars, b.mars);
  EXPECT_EQ(a.rendezvous, b.rendezvous);
  EXPECT_EQ(a.ship_starts, b.ship_starts);
  EXPECT_EQ(a.lines_read, b.lines_read);
  EXPECT_EQ(a.complete, b.complete);
}

void expect_same_read(const Read& a, const Read& b) {
  ASSERT_EQ(a.findings.size(), b.findings.size());
  for (std::size_t k = 0; k < b.findings.size(); ++k) {
    EXPECT_EQ(a.findings[k].id, b.findings[k].id);
    EXPECT_EQ(a.findings[k].line, b.findings[k].line);
  }
  expect_same_file(a.file, b.file);
}

bool have_pool() { return vestra::parallel::process_pool() != nullptr; }

TEST(TextPieces, PassingTextsReadAsLineByLineWhereverTheCutsFall) {
  if (!have_pool()) GTEST_SKIP() << "one processor: no text is read in pieces";
  struct Case {
    std::size_t lines;
    int lines_per_ship;  // about; 1 changes ship at almost every line
    int threads;
    std::size_t min_piece_bytes;
  };
  const Case cases[] = {{40, 1, 8, 1},   {40, 3, 3, 1},     {500, 2, 0, 1},    {500, 50, 2, 1},
                        {3000, 7, 5, 100}, {3000, 400, 0, 1000}, {20000, 4600, 0, 64 << 10}};
  int seed = 1;
  for (const Case& c : cases) {
    const std::string text = passing_text(c.lines, seed++, c.lines_per_ship);
    SCOPED_TRACE(testing::Message() << c.lines << " lines, threads " << c.threads << ", pieces of "
                                    << c.min_piece_bytes << " bytes or more");
    const Read expected = line_by_line(text);
    ASSERT_TRUE(expected.findings.empty());
    ASSERT_TRUE(expected.file.complete);
    SolutionFile pieces;
    ASSERT_TRUE(vestra::input::read_in_pieces(text, in_pieces(c.threads, c.min_piece_bytes), pieces));
    expect_same_file(pieces, expected.file);

    // read_lines takes the same way for a text in memory.
    Read through;
    vestra::Recorder recorder(vestra::Mode::kAll);
    EXPECT_TRUE(vestra::input::read_lines(vestra::input::ByteSource(std::string_view(text)),
                                          in_pieces(c.threads, c.min_piece_bytes), through.file, recorder));
    EXPECT_EQ(recorder.failures(), 0u);
    expect_same_file(through.file, expected.file);
  }
}

struct Fault {
  const char* what;
  std::string text;
};

// Texts of passing lines with one line that fails somewhere.
std::vector<Fault> failing_texts() {
  const std::string base = passing_text(2000, 77, 40);
  std::vector<std::size_t> starts = {0};
  for (std::size_t k = 0; k < base.size(); ++k) {
    if (base[k] == '\n') starts.push_back(k + 1);
  }
  const auto line_at = [&](std::size_t n) { return starts[n]; };
  std::vector<Fault> faults;
  faults.push_back({"a final line break", base + "\n"});
  faults.push_back({"a blank line in the middle", base.substr(0, line_at(1000)) + "\n" + base.substr(line_at(1000))});
  faults.push_back({"a line of 7 fields at the end", base + "\n9 -1 64400 1 2 3 4"});
  // A later ship that starts again at ship 1, in the middle of a piece and
  // at the first line of one.
  for (const std::size_t n : {1000u, 1234u, 1999u}) {
    faults.push_back({"ship 1 again", base.substr(0, line_at(n)) + "1 -1 64400 0.1 0.2 0.3\n" + base.substr(line_at(n))});
  }
  {
    // The ship before the one of the lines around it, as the first line of
    // the second piece two threads read: that piece passes (its next line
    // starts the ship after), only the joining of the pieces sees the fault.
    // (The first text of those tried where the ship does not change there.)
    const std::size_t length = std::string("99 -1 64400 0.1 0.2 0.3\n").size();
    for (int seed = 1;; ++seed) {
      if (seed == 100) break;
      const std::string text = passing_text(2000, seed, 40);
      const std::size_t cut = (text.size() + length) / 2;
      const std::size_t at = text.find('\n', cut) + 1;
      const std::size_t line_before = text.rfind('\n', at - 2) + 1;
      const int ship = std::atoi(text.c_str() + at);
      if (ship < 11 || ship > 99 || std::atoi(text.c_str() + line_before) != ship) continue;
      const std::string earlier = std::to_string(ship - 1) + " -1 64400 0.1 0.2 0.3\n";
      faults.push_back({"an earlier ship at a cut", text.substr(0, at) + earlier + text.substr(at)});
      break;
    }
  }
  faults.push_back({"a ship ID that skips one", base + "\n99 -1 64400 0.1 0.2 0.3"});
  faults.push_back({"an epoch before the mission", "1 -1 64000 0.1 0.2 0.3\n" + base});
  faults.push_back({"a line too long", base.substr(0, line_at(500)) + std::string(2 << 20, '1') + "\n" +
                                           base.substr(line_at(500))});
  faults.push_back({"a NUL byte", base.substr(0, line_at(700)) + std::string(1, '\0') + base.substr(line_at(700))});
  return faults;
}

TEST(TextPieces, ATextWithAFailingLineIsReadLineByLine) {
  if (!have_pool()) GTEST_SKIP() << "one processor: no text is read in pieces";
  const std::vector<Fault> faults = failing_texts();
  ASSERT_EQ(faults.size(), 11u);
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    const Read expected = line_by_line(f.text);
    ASSERT_FALSE(expected.findings.empty());
    for (const int threads : {0, 2, 3}) {
      SolutionFile pieces;
      EXPECT_FALSE(vestra::input::read_in_pieces(f.text, in_pieces(threads, 1), pieces));
      EXPECT_TRUE(pieces.values->empty());
      EXPECT_TRUE(pieces.events.empty());
      EXPECT_TRUE(pieces.ship_starts.empty());

      Read through;
      vestra::Recorder recorder(vestra::Mode::kAll);
      EXPECT_FALSE(vestra::input::read_lines(vestra::input::ByteSource(std::string_view(f.text)),
                                             in_pieces(threads, 1), through.file, recorder));
      through.findings = recorder.take_findings();
      expect_same_read(through, expected);
    }
  }
}

TEST(TextPieces, ShortTextsAndOneThreadAreReadLineByLine) {
  const std::string text = passing_text(200, 5, 20);
  SolutionFile file;
  EXPECT_FALSE(vestra::input::read_in_pieces(text, in_pieces(1, 1), file));
  EXPECT_FALSE(vestra::input::read_in_pieces(text, in_pieces(0, text.size()), file));  // one piece only
  EXPECT_FALSE(vestra::input::read_in_pieces("", in_pieces(0, 1), file));
  EXPECT_TRUE(file.values->empty());
  EXPECT_EQ(file.lines_read, 0);
}

// ---- a regular file read in pieces with pread ----

struct OpenFile {
  explicit OpenFile(const std::string& text) {
    vestra::testing::write_file(dir / "Result.txt", text);
    stream = std::fopen((dir / "Result.txt").c_str(), "rb");
  }
  ~OpenFile() {
    if (stream) std::fclose(stream);
  }
  vestra::testing::TempDir dir;
  std::FILE* stream = nullptr;
};

// read_lines on the file itself, as a solution file is read.
Read from_file(const std::string& text, const ReaderLimits& limits, bool& passed) {
  OpenFile f(text);
  Read r;
  vestra::Recorder recorder(vestra::Mode::kAll);
  passed = vestra::input::read_lines(vestra::input::ByteSource(f.stream), limits, r.file, recorder);
  r.findings = recorder.take_findings();
  return r;
}

TEST(FilePieces, PassingFilesReadAsLineByLineWhereverTheCutsFall) {
  if (!have_pool()) GTEST_SKIP() << "one processor: no file is read in pieces";
  struct Case {
    std::size_t lines;
    int lines_per_ship;
    int threads;
    std::size_t min_piece_bytes;
    std::size_t block_bytes;
  };
  const Case cases[] = {{40, 1, 8, 1, 7},        {40, 3, 3, 1, 64 << 10},
                        {500, 2, 0, 1, 100},     {3000, 7, 5, 100, 64 << 10},
                        {3000, 400, 0, 1000, 1}, {20000, 4600, 0, 64 << 10, 64 << 10}};
  int seed = 11;
  for (const Case& c : cases) {
    const std::string text = passing_text(c.lines, seed++, c.lines_per_ship);
    SCOPED_TRACE(testing::Message() << c.lines << " lines, threads " << c.threads << ", pieces of " << c.min_piece_bytes
                                    << " bytes or more, blocks of " << c.block_bytes);
    const Read expected = line_by_line(text);
    ASSERT_TRUE(expected.findings.empty());
    ReaderLimits limits = in_pieces(c.threads, c.min_piece_bytes);
    limits.block_bytes = c.block_bytes;
    OpenFile f(text);
    SolutionFile pieces;
    ASSERT_TRUE(vestra::input::read_file_in_pieces(fileno(f.stream), text.size(), limits, pieces,
                                                   vestra::parallel::process_pool()));
    expect_same_file(pieces, expected.file);
    // The stream was not moved: read_lines takes the same way.
    bool passed = false;
    const Read through = from_file(text, limits, passed);
    EXPECT_TRUE(passed);
    EXPECT_TRUE(through.findings.empty());
    expect_same_file(through.file, expected.file);
  }
}

TEST(FilePieces, AFileWithAFailingLineIsReadLineByLine) {
  if (!have_pool()) GTEST_SKIP() << "one processor: no file is read in pieces";
  std::vector<Fault> faults = failing_texts();
  const std::string base = passing_text(2000, 78, 40);
  // Whitespace of other kinds inside a line (where the tokenizer's fields and
  // the runs counted before the pieces are read may differ) and at its end.
  faults.push_back({"a form feed and a vertical tab", base.substr(0, 30000) + "\f\v" + base.substr(30000)});
  faults.push_back({"a carriage return", base + "\r\n"});
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    const Read expected = line_by_line(f.text);
    for (const int threads : {0, 2, 3}) {
      OpenFile file(f.text);
      SolutionFile pieces;
      const bool taken = vestra::input::read_file_in_pieces(fileno(file.stream), f.text.size(), in_pieces(threads, 1),
                                                            pieces, vestra::parallel::process_pool());
      // A file is taken from its pieces only where it passes; then as read line by line.
      if (taken) {
        EXPECT_TRUE(expected.findings.empty());
        expect_same_file(pieces, expected.file);
      } else {
        EXPECT_TRUE(pieces.values->empty());
        EXPECT_TRUE(pieces.events.empty());
      }
      bool passed = false;
      const Read through = from_file(f.text, in_pieces(threads, 1), passed);
      EXPECT_EQ(passed, expected.findings.empty());
      expect_same_read(through, expected);
    }
  }
}

TEST(FilePieces, NoPoolOrOnePieceReadsNothing) {
  const std::string text = passing_text(200, 5, 20);
  OpenFile f(text);
  SolutionFile file;
  EXPECT_FALSE(vestra::input::read_file_in_pieces(fileno(f.stream), text.size(), in_pieces(0, 1), file, nullptr));
  EXPECT_FALSE(vestra::input::read_file_in_pieces(fileno(f.stream), text.size(), in_pieces(1, 1), file,
                                                  vestra::parallel::process_pool()));
  EXPECT_FALSE(vestra::input::read_file_in_pieces(fileno(f.stream), text.size(), in_pieces(0, text.size()), file,
                                                  vestra::parallel::process_pool()));
  EXPECT_TRUE(file.values->empty());
  EXPECT_EQ(file.lines_read, 0);
}

}  // namespace
