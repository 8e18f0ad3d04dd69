// Range checks of the sensor counts and rates that size buffers.

#include "tarquen_scene_descriptor/sensor/sensor_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace tarquen_scene_descriptor::sensor;

// Turns a passing check into the empty string, so one string comparison covers both outcomes and a
// mismatch prints the message itself.
std::string failure_of(const std::optional<std::string>& failure) { return failure.value_or(""); }

TEST(ContactSensor, MaxNumRange) {
    ContactSensor sensor;
    EXPECT_EQ(failure_of(sensor.validate()), "");
    // The values sit just below the range, just above it (65536 + 1 = 65537) and at the top of the
    // 64-bit type, which a check done in a narrower type would misread. The cap itself must pass,
    // as tested after the loop.
    for (std::uint64_t bad : {std::uint64_t{0}, kMaxContactSensorContacts + 1, ~std::uint64_t{0}}) {
        sensor.max_num = bad;
        EXPECT_EQ(failure_of(sensor.validate()), "max_num must be between 1 and 65536, got " + std::to_string(bad));
    }
    sensor.max_num = kMaxContactSensorContacts;
    EXPECT_EQ(failure_of(sensor.validate()), "");
}

// An omitted rate stays an empty optional, which is not the same as 0: an absent hz can pass,
// while an hz of 0 is refused.
LidarSensor lidar(LidarPattern pattern, std::optional<float> reportrate = {}, std::optional<float> hz = {}) {
    LidarSensor sensor;
    sensor.pattern = std::move(pattern);
    sensor.reportrate = reportrate;
    sensor.hz = hz;
    return sensor;
}

TEST(LidarSensor, CountsAndRates) {
    using P = LidarPattern;
    struct Row {
        LidarSensor sensor;
        const char* failure;
        // 0 marks a row that is expected to fail, so its beam count is not asked for.
        std::uint64_t beams;
    };
    // Columns come from hscan, or else from reportrate / hz rounded: 3600 / 10 gives 360 columns,
    // times 16 rows is 5760 beams, and 1000.4 / 10 rounds to 100, times 3 elevations is 300. At
    // the other end 1 / 10 rounds to 0 and is refused. The row with both scans at the 64-bit
    // maximum needs each factor checked before the product, because that product wraps round to 1
    // and would look valid.
    const Row rows[] = {
        {LidarSensor{}, "", 1},
        {lidar(P{P::Grid{360, 16, {-180, 180}, {-15, 15}}}), "", 5760},
        {lidar(P{P::Grid{std::nullopt, 16, {-180, 180}, {-15, 15}}}, 3600, 10), "", 5760},
        {lidar(P{P::Rings{{-15, 0, 15}, 100, {0, 360}}}, std::nullopt, 10), "", 300},
        {lidar(P{P::Rings{{-15, 0, 15}, std::nullopt, {0, 360}}}, 1000.4f, 10), "", 300},
        {lidar(P{P::Explicit{{{0, 0}, {90, 10}}}}), "", 2},
        {lidar(P{P::Grid{0, 16, {}, {}}}), "hscan must be between 1 and 1048576, got 0", 0},
        {lidar(P{P::Grid{16, 0, {}, {}}}), "vscan must be between 1 and 1048576, got 0", 0},
        {lidar(P{P::Grid{1u << 20, 2, {}, {}}}), "the number of beams must be between 1 and 1048576, got 2097152", 0},
        {lidar(P{P::Grid{~std::uint64_t{0}, ~std::uint64_t{0}, {}, {}}}), "hscan must be between 1 and 1048576, got 18446744073709551615", 0},
        {lidar(P{P::Grid{std::nullopt, 1, {}, {}}}), "the pattern needs hscan or the sensor a reportrate", 0},
        {lidar(P{P::Grid{4, 1, {}, {}}}, 100, 10), "hscan and reportrate cannot both be given", 0},
        {lidar(P{P::Grid{std::nullopt, 1, {}, {}}}, 100), "reportrate needs hz", 0},
        {lidar(P{P::Grid{std::nullopt, 1, {}, {}}}, 1, 10), "reportrate / hz must round to between 1 and 1048576 columns, got 0", 0},
        {lidar(P{P::Grid{std::nullopt, 1, {}, {}}}, 1e7f, 1), "reportrate / hz must round to between 1 and 1048576 columns, got 10000000", 0},
        {lidar(P{P::Rings{{}, 4, {}}}), "the number of elevations must be between 1 and 1048576, got 0", 0},
        {lidar(P{P::Explicit{}}), "the number of beams must be between 1 and 1048576, got 0", 0},
        {lidar(P{P::Explicit{{{0, 0}}}}, 10, 10), "reportrate does not apply to an Explicit pattern", 0},
        {lidar(P{P::Grid{1, 1, {}, {}}}, std::nullopt, 0), "hz must be finite and positive, got 0", 0},
        {lidar(P{P::Grid{1, 1, {}, {}}}, std::nullopt, NAN), "hz must be finite and positive, got nan", 0},
        {lidar(P{P::Grid{std::nullopt, 1, {}, {}}}, -INFINITY, 10), "reportrate must be finite and positive, got -inf", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(failure_of(row.sensor.validate()), row.failure);
        if (row.beams != 0) {
            EXPECT_EQ(row.sensor.beam_count(), row.beams) << row.failure;
        }
    }
}

// The lidar sensor is added first, yet the contact failure is reported first, so the order of the
// checks is fixed by kind and not by insertion. Index 1 counts within the contact list, where the
// default sensor at index 0 passes. Once the bad contact sensor is popped, the lidar failure
// shows, without a name part because that sensor has none.
TEST(SensorSet, NamesTheFirstFailingSensor) {
    SensorSet set;
    EXPECT_EQ(failure_of(set.validate()), "");
    set.lidar.push_back(lidar(LidarPattern{LidarPattern::Explicit{}}));
    set.contact.emplace_back();
    set.contact.emplace_back().name = "feet";
    set.contact.back().max_num = 0;
    EXPECT_EQ(failure_of(set.validate()), "Contact sensor `feet` at index 1: max_num must be between 1 and 65536, got 0");
    set.contact.pop_back();
    EXPECT_EQ(failure_of(set.validate()),
              "Lidar sensor at index 0: the number of beams must be between 1 and 1048576, got 0");
}

}  // namespace
