// Code page 437 to UTF-8: the letters, lines and pictures the code page
// shows, and never a control code or an invalid byte sequence.
#include "doorkit/cp437.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

TEST(Cp437Test, EachByteBecomesTheCharacterTheCodePageShows) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {'A', "A"},       {' ', " "},       {'~', "~"},       {0x00, " "},      {0x01, "\u263A"},
      {0x0D, "\u266A"}, {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x81, "\u00FC"},
      {0x94, "\u00F6"}, {0x9B, "\u00A2"}, {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xE1, "\u00DF"},
      {0xE3, "\u03C0"}, {0xFB, "\u221A"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
        << "byte " << static_cast<int>(c.byte);
  }
  EXPECT_EQ(Cp437ToUtf8("J\x81rgen M\x94ller"), "J\u00FCrgen M\u00F6ller");
}

TEST(Cp437Test, AllBytesGiveValidUtf8WithOneCharacterEachAndNoControlCodes) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp437ToUtf8(all);
  // The JSON library refuses invalid UTF-8 when it writes a string.
  EXPECT_NO_THROW((void)nlohmann::json(utf8).dump());
  std::size_t characters = 0;
  for (const char c : utf8) {
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "a control code";
  }
  EXPECT_EQ(characters, 256u);
}

TEST(Cp437Test, PrintableTextComesBackFromUtf8ByteForByte) {
  std::string printable;
  for (int b = 32; b < 256; ++b) {
    if (b != 127) printable += static_cast<char>(b);
  }
  EXPECT_TRUE(IsPrintableCp437(printable));
  EXPECT_EQ(Utf8ToPrintableCp437(Cp437ToUtf8(printable)), printable);
}

TEST(Cp437Test, ControlBytesTheirPicturesAndForeignTextAreNotPrintableText) {
  for (const char byte : {'\0', '\x01', '\r', '\n', '\x1b', '\x1f', '\x7f'}) {
    EXPECT_FALSE(IsPrintableCp437(std::string("ab") + byte)) << static_cast<int>(byte);
    EXPECT_EQ(Utf8ToPrintableCp437(std::string("ab") + byte), std::nullopt)
        << static_cast<int>(byte);
  }
  const char* refused[] = {
      "\u263A",          // the picture of byte 1
      "\u2302",          // the picture of byte 127
      "\u20AC",          // a character the code page lacks
      "\xC3",            // a sequence cut short
      "\xC0\xA0",        // an overlong space
      "\xED\xA0\x80",    // a surrogate
      "\xF4\x90\x80\x80",  // past the last code point
      "\xFF",
  };
  for (const char* text : refused) EXPECT_EQ(Utf8ToPrintableCp437(text), std::nullopt) << text;
  EXPECT_EQ(Utf8ToPrintableCp437("J\u00FCrgen \u00A0"), "J\x81rgen \xFF");
}

}  // namespace
