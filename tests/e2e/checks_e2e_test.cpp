// The event checks, the mining bookkeeping and the fleet rule seen from
// outside: solution files whose states come from the ephemeris, run through the
// real verifier. A failing event check ends the run before any arc is
// re-integrated, so those files need no flyable trajectory.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using vestra::testing::body_state;
using vestra::testing::default_catalogue;
using vestra::testing::event_line;
using vestra::testing::join_lines;
using vestra::testing::load_catalogue_table;
using vestra::testing::SolutionDir;

using Vec3 = std::array<double, 3>;

// The state of a body at an epoch, with a velocity added to the body's.
StateStruct at(int body, double epoch, double mass, const Vec3& dv = {0.0, 0.0, 0.0}) {
  // The state comes from the catalogue table loaded at the moment of the call, so
  // load_catalogue_table must run first. dv is in km/s. Bodies above 0 are asteroids; -2, -3 and
  // -4 are Venus, the Earth and Mars, and 0 is the Earth at a launch.
  return body_state(body, epoch, mass, dv);
}

// Builds the lines of a solution, ship by ship.
class Solution {
 public:
  // Launch lines of a new ship: the Earth's state, then the same with an excess velocity.
  Solution& launch(double epoch, double mass, const Vec3& vinf = {2.0, -1.5, 0.5}) {
    // Ships are numbered from 1 in the order of their launches. The default excess velocity has a
    // length of sqrt(4 + 2.25 + 0.25), about 2.55 km/s, well under the limit of 6.0.
    ++ship_;
    a_ = at(0, epoch, mass);
    b_ = at(0, epoch, mass, vinf);
    return add(0);
  }
  // Two lines of an event at a body, each with its velocity relative to the body at the epoch.
  Solution& event(int body, double epoch, double mass_1, double mass_2, const Vec3& v_1 = {0.0, 0.0, 0.0},
                  const Vec3& v_2 = {0.0, 0.0, 0.0}) {
    // mass_1 is the mass on arrival and mass_2 on departure: 2000 to 1960 leaves a 40 kg miner,
    // 2000 to 2005 takes 5 kg on board.
    a_ = at(body, epoch, mass_1, v_1);
    b_ = at(body, epoch, mass_2, v_2);
    return add(body);
  }
  // Changes the last event's lines before they are written.
  template <class F>
  Solution& edit(F f) {
    // The last pair of lines is dropped and written again from a_ and b_, so a launch or an event
    // must come first. f changes the stored states themselves: a second edit would start from the
    // result of the first.
    lines_.pop_back();
    lines_.pop_back();
    f(a_, b_);
    return add(last_body_);
  }
  std::string text() const { return join_lines(lines_); }

 private:
  Solution& add(int body) {
    last_body_ = body;
    lines_.push_back(event_line(ship_, body, a_));
    lines_.push_back(event_line(ship_, body, b_));
    return *this;
  }
  int ship_ = 0;
  int last_body_ = 0;
  StateStruct a_, b_;
  std::vector<std::string> lines_;
};

constexpr int kAsteroid = 4242;
constexpr int kOther = 777;

std::string summary(int ships) {
  return "Check successfully!\nThe number of mining ships is " + std::to_string(ships) +
         " ;\nThe number of mined asteroids is 0 ;\nThe total resource mass is 0 kg.\n";
}

// expected is the whole output, or only its beginning when it starts with kReintegrated. The
// status alone does not tell a success from a failed event check, as both give 0; a failed arc
// gives 1.
struct Case {
  const char* name;
  std::string solution;
  std::string expected;
  int status;
};

// Every event and mining check passed and the run went on to re-integrate the
// first arc, which ends at the given line (these files hold no flyable arc).
const std::string kReintegrated = "Error201. Position Error on the line ";
std::string passed_to_arc(int line) { return kReintegrated + std::to_string(line) + ":"; }

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolutionDir dir(c.solution);
    const auto r = dir.run();
    // The message goes on after the colon with text that the rows do not predict, so only the part
    // up to it is compared.
    if (c.expected.rfind(kReintegrated, 0) == 0) {
      EXPECT_EQ(r.out.substr(0, c.expected.size()), c.expected) << r.out;
      // The first line break must be the last character. Empty output would satisfy this line, as
      // npos equals size() - 1 for size 0, but it fails the one above.
      EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // that one line only
    } else {
      EXPECT_EQ(r.out, c.expected);
    }
    EXPECT_EQ(r.status, c.status);
  }
}

// The states of every file are taken from the default catalogue, which SolutionDir writes.
class ChecksE2E : public ::testing::Test {
 protected:
  // The loaded table outlives a test, and one test below loads another catalogue, so each test
  // starts by loading the default again.
  void SetUp() override { load_catalogue_table(default_catalogue()); }
};

const std::string kLaunch = "Data Error of the event of launch on the line";
const std::string kFlyby = "Data Error of the event of flyby on the line";
const std::string kRendezvous = "Data Error of the event of rendezvous on the line";

TEST_F(ChecksE2E, LaunchMessagesAndTheirLines) {
  run_cases({
      {"two valid launches", Solution().launch(65000.0, 2000.0).launch(65001.0, 3000.0).text(), summary(2), 0},
      {"time before position and mass",
       Solution()
           .launch(65000.0, 2000.0)
           .edit([](StateStruct&, StateStruct& b) {
             // Three faults at once: 0.001 day is 86.4 s, with 5000 km and 1 kg besides. Only the
             // time is reported, because it is checked before the others and a failure ends the
             // run.
             b.epoch += 0.001;
             b.r[0] += 5000.0;
             b.mass += 1.0;
           })
           .text(),
       "Error501. " + kLaunch + "2: The time of two adjacent lines is different (exceeding the allowable error).\n", 0},
      {"mass", Solution().launch(65000.0, 2000.0).edit([](StateStruct&, StateStruct& b) { b.mass -= 0.01; }).text(),
       "Error503. " + kLaunch + "2: The mass of two adjacent lines is different (exceeding the allowable error).\n", 0},
      {"initial mass of the second ship",
       Solution().launch(65000.0, 2000.0).launch(65000.0, 3000.5).text(),
       "Error504. " + kLaunch + "3: Initial mass of Mining Ship is greater than the limit value.\n", 0},
      {"excess speed 6.5 km/s", Solution().launch(65000.0, 2000.0, {6.5, 0.0, 0.0}).text(),
       "Error505. " + kLaunch +
           "1: The hyperbolic excess velocity of the ship relative to the Earth should not be larger than 6.0 km/s  "
           "at the moment of launch.\n",
       0},
      {"only the second line off the Earth",
       Solution()
           .launch(65000.0, 2000.0)
           .edit([](StateStruct& a, StateStruct& b) {
             a.r[1] += 600.0;
             b.r[1] += 1400.0;
           })
           .text(),
       "Error506. " + kLaunch + "2: The position error with the Earth exceeds the allowable range.\n", 0},
      {"first line not moving with the Earth",
       Solution().launch(65000.0, 2000.0).edit([](StateStruct& a, StateStruct&) { a.v[2] += 0.01; }).text(),
       "Error507. " + kLaunch + "1: The velocity error with the Earth exceeds the allowable range.\n", 0},
  });
}

TEST_F(ChecksE2E, FlybyMessagesAndTheirLines) {
  // The speed is sqrt(16 + 1 + 0.25), about 4.15 km/s. Swapping the first two components turns the
  // vector without changing its length, so the pair passes the comparison of speeds.
  const Vec3 in{4.0, 1.0, -0.5};
  const Vec3 turned{1.0, 4.0, -0.5};  // same speed, turned by about 62 degrees
  run_cases({
      {"Venus flyby with a mass change",
       Solution().launch(65000.0, 2000.0).event(-2, 65100.0, 2000.0, 1999.5, in, turned).text(),
       "Error603. " + kFlyby + "4: The mass of two adjacent lines is different (exceeding the allowable error).\n", 0},
      {"both lines off Mars: the first is named",
       Solution()
           .launch(65000.0, 2000.0)
           .event(-4, 65200.0, 2000.0, 2000.0, in, turned)
           .edit([](StateStruct& a, StateStruct& b) {
             a.r[0] += 2000.0;
             b.r[0] += 2000.0;
           })
           .text(),
       "Error604. " + kFlyby + "3: The position error with the flyby planet exceeds the allowable range.\n", 0},
      {"Mars: same speed, turned out of the plane",
       Solution().launch(65000.0, 2000.0).event(-4, 65200.0, 2000.0, 2000.0, in, {4.0, 1.0, 0.5}).text(),
       passed_to_arc(3), 1},
      {"Mars: speeds differ by 0.1 km/s",
       Solution().launch(65000.0, 2000.0).event(-4, 65200.0, 2000.0, 2000.0, in, {4.1, 1.0, -0.5}).text(),
       "Error607. " + kFlyby +
           "3: The magnitudes of the hyperbolic excess velocity before and after the flyby are different.\n",
       0},
      {"Earth at 7 km/s turned back: a plain flyby that turns too far",
       Solution().launch(65000.0, 2000.0).event(-3, 65300.0, 2000.0, 2000.0, {7.0, 0.0, 0.0}, {-7.0, 0.0, 0.0}).text(),
       "Error605. " + kFlyby + "3: The direction change angle of the flyby exceeded the maximum value.\n", 0},
      {"Earth at 2 km/s may turn by 62 degrees",
       Solution().launch(65000.0, 2000.0).event(-3, 65300.0, 2000.0, 2000.0, {2.0, 0.5, 0.0}, {0.5, 2.0, 0.0}).text(),
       passed_to_arc(3), 1},
      {"flybys are checked before rendezvous",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 1960.0, {0.5, 0.0, 0.0}, {0.5, 0.0, 0.0})
           .event(-2, 65200.0, 1960.0, 1960.0)
           .edit([](StateStruct&, StateStruct& b) { b.epoch += 0.001; })
           .text(),
       "Error601. " + kFlyby + "6: The time of two adjacent lines is different (exceeding the allowable error).\n", 0},
  });
}

TEST_F(ChecksE2E, RendezvousMessagesAndTheirLines) {
  // Velocities are in km/s, so 0.002 is 2 m/s. In the last row the two lines differ by 0.5 m/s,
  // which is accepted between lines, but the first is already 1.5 m/s off the asteroid, which is
  // not.
  run_cases({
      {"a miner left at an asteroid",
       Solution().launch(65000.0, 2000.0).event(kAsteroid, 65100.0, 2000.0, 1960.0).text(), passed_to_arc(3), 1},
      {"second line's velocity differs",
       Solution().launch(65000.0, 2000.0).event(kAsteroid, 65100.0, 2000.0, 1960.0, {}, {0.0, 0.002, 0.0}).text(),
       "Error703. " + kRendezvous +
           "4: The velocity of two adjacent lines is different (exceeding the allowable error).\n",
       0},
      {"both lines off the asteroid: the first is named",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 1960.0)
           .edit([](StateStruct& a, StateStruct& b) {
             a.r[2] -= 1500.0;
             b.r[2] -= 1500.0;
           })
           .text(),
       "Error704. " + kRendezvous + "3: The position error with the asteroid exceeds the allowable range.\n", 0},
      {"both lines slower than the asteroid: the first is named",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 1960.0, {-0.0015, 0.0, 0.0}, {-0.002, 0.0, 0.0})
           .text(),
       "Error705. " + kRendezvous + "3: The velocity error with the asteroid exceeds the allowable range.\n", 0},
  });
}

TEST_F(ChecksE2E, ShipLevelMessages) {
  Solution miners;
  miners.launch(65000.0, 2000.0);
  // k runs from 0 to 20: 21 miners of 40 kg at 21 different asteroids, ten days apart. The mass
  // ends at 2000 - 21 * 40 = 1160 kg, so the ship does not fail for its final mass.
  for (int k = 0; k < 21; ++k) {
    miners.event(100 + k, 65010.0 + 10.0 * k, 2000.0 - 40.0 * k, 1960.0 - 40.0 * k);
  }
  Solution twenty;
  twenty.launch(65000.0, 2000.0);
  for (int k = 0; k < 20; ++k) twenty.event(100 + k, 65010.0 + 10.0 * k, 2000.0 - 40.0 * k, 1960.0 - 40.0 * k);
  // The same velocity before and after means no turn and no change of speed, so the flyby checks
  // pass and the mass drop at the Earth is judged as an unloading.
  const Vec3 slow{5.0, 0.0, 0.0};
  run_cases({
      {"21 miners", miners.text(),
       "Error807. Mining Data Error: The number of miners used by a single Mining Ship exceeds the allowable range. "
       "Ship ID:1.\n",
       0},
      {"20 miners", twenty.text(), passed_to_arc(3), 1},
      {"12.4 kg unloaded of 12.5 collected",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 2012.5)
           .event(-3, 65300.0, 2012.5, 2000.1, slow, slow)
           .text(),
       "Error801. Mining Data Error on the line6: The mass of resources unloaded on the Earth should be equal to the "
       "total mass of resources carried by the ship.\n",
       0},
      {"a balance of 0.8 g left at each of two unloadings",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 2005.0)
           .event(-3, 65300.0, 2005.0, 2000.0008, slow, slow)
           .event(kOther, 65500.0, 2000.0008, 2005.0008)
           .event(-3, 65700.0, 2005.0008, 2000.0016, slow, slow)
           .text(),
       "Error801. Mining Data Error on the line10: The mass of resources unloaded on the Earth should be equal to the "
       "total mass of resources carried by the ship.\n",
       0},
      {"final mass of the second ship",
       Solution().launch(65000.0, 2000.0).launch(65000.0, 499.5).text(),
       "Error901. Mass Error: The final mass of the Minging ship is unreasonable. Ship ID:2.\n", 0},
      {"resources still on board do not count as dry mass",
       Solution().launch(65000.0, 499.5).event(kAsteroid, 65100.0, 499.5, 509.5).text(),
       "Error901. Mass Error: The final mass of the Minging ship is unreasonable. Ship ID:1.\n", 0},
  });
}

TEST_F(ChecksE2E, MiningBookkeepingMessages) {
  const std::string k803 =
      ": The mass change of the Mining Ship does not match the mass of the miner on the first rendezvous to the "
      "asteroid (exceeding the allowable error).\n";
  // Rendezvous are paired by asteroid, not by ship: the first row fails at ship 2's visit, 65300 -
  // 65100 = 200 days after ship 1's. The deployments in the third row are 400 days apart, long
  // enough, but the second visit loses 40 kg instead of gaining mass. In the last row the second
  // visit is a proper collection of 5 kg, so the third one is the fault.
  run_cases({
      {"collected 200 days after the deployment, by another ship",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 1960.0)
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65300.0, 2000.0, 2001.0)
           .text(),
       "Error802. Mining Data Error on the line8: The time interval between two rendezvous should not be shorter "
       "than one year.\n",
       0},
      {"a deployment of 39.9 kg met once",
       Solution().launch(65000.0, 2000.0).event(kOther, 65100.0, 2000.0, 1960.1).text(),
       "Error803. Mining Data Error on the line4" + k803, 0},
      {"two deployments a year apart",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 1960.0)
           .event(kAsteroid, 65500.0, 1960.0, 1920.0)
           .text(),
       "Error804. Mining Data Error on the line 6: The mass of resources obtained on the asteroid is unreasonable.\n",
       0},
      {"a third rendezvous",
       Solution()
           .launch(65000.0, 2000.0)
           .event(kAsteroid, 65100.0, 2000.0, 1960.0)
           .event(kAsteroid, 65500.0, 1960.0, 1965.0)
           .event(kAsteroid, 65600.0, 1965.0, 1925.0)
           .text(),
       "Error805. Mining Data Error on the line8: The asteroid is rendezvous more than twice.\n", 0},
  });
}

TEST_F(ChecksE2E, FleetRuleAndScoreFile) {
  {
    // Nothing is mined here, and the limit is then 2 ships: three are refused, and the two of the
    // next block pass.
    SolutionDir dir(Solution().launch(65000.0, 2000.0).launch(65001.0, 2000.0).launch(65002.0, 2000.0).text());
    // Stands for the score of an earlier run, which a refused fleet must leave as it is.
    vestra::testing::write_file(dir / "ScoreData.txt", "old\n");
    const auto r = dir.run();
    EXPECT_EQ(r.out,
              "Error301. Mining Ship Number Error: The number of Mining Ships is 3, greater than the appropriable "
              "maximum number 2.\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(dir.score(), "old\n");
  }
  {
    SolutionDir dir(Solution().launch(65000.0, 2000.0).launch(65001.0, 2000.0).text());
    const auto r = dir.run();
    EXPECT_EQ(r.out, summary(2));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.score(), "0\n");
  }
  {
    SolutionDir dir(Solution().launch(65000.0, 2000.0).text());
    // A folder of that name keeps the score file from being opened. The error takes the place of
    // the summary, and the status is still 0.
    std::filesystem::create_directory(dir / "ScoreData.txt");
    const auto r = dir.run();
    EXPECT_EQ(r.out, "ErrorA00. File Open Error: Cannot find this file 'ScoreData.txt'.\n");
    EXPECT_EQ(r.status, 0);
  }
}

// A catalogue whose asteroids 12 to 15 move on the Earth's orbit, so that a
// ship launched without excess velocity coasts along with them and with the
// Earth: every coast re-integrates within its limits and the run succeeds.
std::vector<vestra::testing::CatalogueRecord> earth_orbit_catalogue() {
  // A copy of the default catalogue with four records replaced; the record of asteroid id is at
  // index id - 1.
  std::vector<vestra::testing::CatalogueRecord> records = default_catalogue();
  for (int id : {12, 13, 14, 15}) {
    // The fields follow the catalogue's columns: ID, H, a, e, i, node, peri, M. Kilometres divided
    // by the length of the au give a, about 0.999875 au. All four asteroids share the same
    // elements and so the same place at any epoch.
    records[id - 1] = {static_cast<double>(id), 15.0,          149579151.285 / 149597870.691, 0.0165519129162,
                       0.004643891555,          198.956406477, 262.9603647,                  358.03989947};
  }
  return records;
}

TEST_F(ChecksE2E, CountedCollectionsReachTheScoreFileAndTheSummary) {
  const auto catalogue = earth_orbit_catalogue();
  // Has to come before the first launch or event, because each computes its states at once from
  // the loaded table.
  load_catalogue_table(catalogue);
  const Vec3 none{0.0, 0.0, 0.0};
  // Each collection comes more than a year after its miner: at 12 and 15 after 490 days, at 13
  // after 670 and at 14 after 1460. Ship 1 unloads 5 kg at 65800 and ends with the 2 kg from 14
  // still on board; ship 2 unloads 1855.8 - 1840 = 15.8 kg.
  Solution s;
  // Ship 1 is listed first but collects at 13 and 14 after ship 2 has left the miners there;
  // its collection at 14 comes after its last unloading and is not counted.
  s.launch(65100.0, 2000.0, none)
      .event(13, 65700.0, 2000.0, 2005.0)
      .event(-3, 65800.0, 2005.0, 2000.0)
      .event(14, 66500.0, 2000.0, 2002.0);
  // Ship 2 leaves four miners, then collects 12.5 kg at 12 and 1855.8 - 1852.5 kg at 15, and unloads.
  s.launch(65000.0, 2000.0, none)
      .event(12, 65010.0, 2000.0, 1960.0)
      .event(15, 65020.0, 1960.0, 1920.0)
      .event(13, 65030.0, 1920.0, 1880.0)
      .event(14, 65040.0, 1880.0, 1840.0)
      .event(12, 65500.0, 1840.0, 1852.5)
      .event(15, 65510.0, 1852.5, 1855.8)
      .event(-3, 65600.0, 1855.8, 1840.0);
  load_catalogue_table(default_catalogue());

  SolutionDir dir(s.text());
  // Replaces the default catalogue that SolutionDir has written. It has to happen before the run,
  // or the verifier would look for asteroids 12 to 15 on other orbits.
  vestra::testing::write_catalogue(dir / "VESTRA_Asteroids_Data.txt", catalogue);
  const auto r = dir.run();
  // Asteroids 13, 12 and 15 count, with 5 + 12.5 + 3.3 = 20.8 kg. The score file below shows the
  // last amount as the double that 1855.8 - 1852.5 gives, 3.2999999999999545.
  EXPECT_EQ(r.out,
            "Check successfully!\n"
            "The number of mining ships is 2 ;\n"
            "The number of mined asteroids is 3 ;\n"
            "The total resource mass is 20.8 kg.\n");
  EXPECT_EQ(r.status, 0);
  // In the order the collections are met: ship 1's at 13 completes its pair when ship 2's miner is met.
  EXPECT_EQ(dir.score(), "3\n" + std::string(18, ' ') + "13" + std::string(29, ' ') + "5\n" +
                             std::string(18, ' ') + "12" + std::string(26, ' ') + "12.5\n" +
                             std::string(18, ' ') + "15" + std::string(12, ' ') + "3.2999999999999545\n");
}

}  // namespace
