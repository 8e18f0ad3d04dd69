// What a MessagePack read holds while it reads: declared list counts are
// claims, so a small hostile file must not make the reader ask for much
// memory. Every allocation of this test program is counted, so the bound
// holds whether or not the machine overcommits.

#include "test_support/heap_counter.hpp"
#include "support.hpp"

#include "tarquen_scene_descriptor/world.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tsd_test;

/// The most bytes held at once while `run` ran, beyond those held before.
template <class Run>
std::size_t peak_growth(Run&& run) {
    const std::size_t before = vorrik_utils::testing::heap::reset_peak();
    run();
    return vorrik_utils::testing::heap::peak() - before;
}

TEST(MsgpackReservation, NestedHugeCountsReserveLittle) {
    // A link whose `children` declares 4294967295 links, the first of which
    // does the same, 500 deep: 7.5 KB of input.
    std::string chain;
    for (int i = 0; i < 500; ++i) chain += hex("81 a8 63 68 69 6c 64 72 65 6e dd ff ff ff ff");
    const std::string file =
        hex("81 a9 68 69 65 72 61 72 63 68 79 81 a6 62 6f 64 69 65 73 91 81 a4 6c 69 6e 6b") + chain;
    const std::size_t growth = peak_growth([&] {
        EXPECT_EQ(error_of<tarquen_scene_descriptor::World>(file, Format::MessagePack),
                  "IO error while reading marker: failed to fill whole buffer");
    });
    EXPECT_LT(growth, std::size_t{4} << 20);
}

TEST(MsgpackReservation, AWholeListStillReadsAtItsLength) {
    std::string list = hex("dc 27 10");
    for (int i = 0; i < 10000; ++i) list += hex("ca 3f 80 00 00");
    const auto values = tarquen_scene_descriptor::io::read_msgpack<std::vector<float>>(list);
    ASSERT_EQ(values.size(), 10000u);
    EXPECT_EQ(values.back(), 1.0f);
}

}  // namespace
