// Prims nested past the bound are refused in text and crate layers and in
// the composed stage, naming the file and the prim, however deep the input.

#include "test_support/usd/prim_chain.hpp"
#include "test_support/usd/memory_stage.hpp"
#include "test_support/usd/crate_writer.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/usda.hpp"
#include "usd_reader/usdc.hpp"

#include <gtest/gtest.h>

namespace usd_reader {
namespace {

using testing::open_in_memory;
using usd_fixtures::chain_layer;
using usd_fixtures::chain_path;
using usd_fixtures::chain_text;

std::string message_of(const std::function<void()>& open) {
    try {
        open();
    } catch (const ReaderError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Nesting, OneLevelPastTheBoundIsRefusedInTextAndCrateLayers) {
    constexpr std::size_t bound = max_prim_nesting;
    const std::string tail = fmt::format("> is nested deeper than {} levels", bound);
    EXPECT_EQ(message_of([&] { parse_usda("#usda 1.0\n" + chain_text(bound + 1), "deep.usda"); }),
              fmt::format("deep.usda:{}:5: prim <{}", bound + 2, chain_path(bound + 1)) + tail);
    // A variant is a level too, and shows in the path as its selection.
    const std::string in_variant = "#usda 1.0\n" + chain_text(bound - 2, "p",
                                                              "def \"v\" {\nvariantSet \"s\" = {\n\"a\" {\ndef \"q\" {}\n}\n}\n}\n");
    EXPECT_EQ(message_of([&] { parse_usda(in_variant, "deep.usda"); }),
              fmt::format("deep.usda:{}:5: prim <{}/v{{s=a}}q", bound + 3, chain_path(bound - 2)) + tail);
    EXPECT_EQ(message_of([&] { read_usdc(usd_fixtures::write_crate(chain_layer(bound + 1)), "deep.usdc"); }),
              fmt::format("deep.usdc: prim <{}", chain_path(bound + 1)) + tail);
    EXPECT_EQ(message_of([&] { parse_usda("#usda 1.0\n" + chain_text(bound), "deep.usda"); }), "no error");
    EXPECT_EQ(message_of([&] { read_usdc(usd_fixtures::write_crate(chain_layer(bound)), "deep.usdc"); }), "no error");
}

TEST(Nesting, FiftyThousandLevelsAreRefusedAtTheBound) {
    constexpr std::size_t depth = 50000;
    const std::string expected = fmt::format("is nested deeper than {} levels", max_prim_nesting);
    const auto text = "#usda 1.0\n" + chain_text(depth);
    EXPECT_NE(message_of([&] { open_in_memory({{"deep.usda", text}}, "deep.usda"); }).find(expected), std::string::npos);
    const auto crate = usd_fixtures::write_crate(chain_layer(depth));
    EXPECT_NE(message_of([&] { open_in_memory({{"deep.usdc", crate}}, "deep.usdc"); }).find(expected), std::string::npos);
}

TEST(Nesting, ReferencesThatNestLayersPastTheBoundAreRefusedInTheStage) {
    // Each layer keeps within the bound; the reference at the bottom of the
    // first hangs the second below it.
    constexpr std::size_t half = max_prim_nesting / 2 + 100;
    const std::string a = "#usda 1.0\n" + chain_text(half - 1, "p", "def \"r\" ( references = @b.usda@</q> ) {}\n");
    const std::string b = "#usda 1.0\n" + chain_text(half, "q");
    const std::string deepest = chain_path(half - 1) + "/r" + chain_path(max_prim_nesting + 1 - half, "q");
    EXPECT_EQ(message_of([&] { open_in_memory({{"a.usda", a}, {"b.usda", b}}, "a.usda"); }),
              fmt::format("/mem/b.usda: prim <{}> is nested deeper than {} levels", deepest, max_prim_nesting));
}

}  // namespace
}  // namespace usd_reader
