/*
 * Pins the contract of load_xml_document: an empty result means the document loaded, otherwise the
 * failure carries a kind and an offset into the text.
 */
#include <common_compiler/xml_document.hpp>

#include <gtest/gtest.h>

namespace common_compiler {
namespace {

using Kind = XmlLoadFailure::Kind;

TEST(XmlDocument, RefusesADocumentTypeWhateverTheOptionsAtItsOwnLine) {
    const char* laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x \"y\">]><r a=\"&x;\"/>";
    for (const unsigned options : {pugi::parse_minimal, pugi::parse_default, pugi::parse_full}) {
        pugi::xml_document document;
        const auto failure = load_xml_document(document, laughs, options);
        ASSERT_TRUE(failure.has_value()) << options;
        EXPECT_EQ(failure->kind, Kind::DocumentType);
        // Inside the declaration, so its line is the one a message names.
        EXPECT_EQ(failure->offset, 32);
    }
}

TEST(XmlDocument, ReportsSyntaxFaultsWithTheParsersTextAndLoadsGoodDocuments) {
    pugi::xml_document document;
    const auto broken = load_xml_document(document, "<r><a></b></r>", pugi::parse_default);
    // Stops the test here on an empty result, which the lines below would dereference.
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->kind, Kind::Syntax);
    EXPECT_EQ(broken->description, "Start-end tags mismatch");
    // Counting from 0, offset 8 is the "b" of "</b>", the name that does not match "<a>".
    EXPECT_EQ(broken->offset, 8);

    // Reuses the document of the failed load, so a failure must not spoil a later one.
    EXPECT_FALSE(load_xml_document(document, "<r a='&amp;'/>", pugi::parse_default).has_value());
    EXPECT_STREQ(document.document_element().attribute("a").value(), "&");
}

}  // namespace
}  // namespace common_compiler
