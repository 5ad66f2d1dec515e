// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// What lightsensor and lightsensor-sim share: untrusted bytes made visible
// in each program's way, values quoted in each program's way, and the one
// number grammar. The expected texts are written out byte by byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/escape.h"
#include "common/message.h"
#include "common/number.h"

namespace {

// Each of the three tests walks a table built by its own function and calls one shared helper per
// row: common::visible, common::quoted or common::parse_decimal. The first two put a row's text
// through three constant settings, and the row holds one expected string for each setting, so a
// new setting needs a new column in the whole table. The number test checks both the returned
// verdict and the value left in the out parameter. Rows do not depend on one another, and
// SCOPED_TRACE puts the row's label or text into a failure message.
constexpr common::Visibility kToolUtf8 = {/*utf8=*/true, /*escape_backslash=*/true};
// With utf8 off, bytes above ASCII are escaped one by one even when they form a valid character:
// é, the bytes c3 a9, comes out as the eight characters \xc3\xa9.
constexpr common::Visibility kToolAscii = {/*utf8=*/false, /*escape_backslash=*/true};
// The backslash stays single here, while the tool doubles it so that a typed \x1b (shown as \\x1b)
// cannot be taken for an escaped ESC byte (shown as \x1b).
constexpr common::Visibility kSimulator = {/*utf8=*/true, /*escape_backslash=*/false};

// Rows fill this by position, and the last four fields share one type, so expected texts given in
// the wrong order still compile and only show up as a failing test.
struct Shown {
  const char* what;
  // A std::string rather than a C string, because one row holds a NUL byte and has to pass its
  // length of 3 explicitly; without it the text would end after "a".
  std::string text;
  std::string tool_utf8;   // the tool in a UTF-8 locale
  std::string tool_ascii;  // the tool in any other locale
  std::string simulator;
};

std::vector<Shown> shown_cases() {
  // Neighbouring code points pin the edges of what is escaped: U+200A passes in UTF-8 mode and
  // U+200B does not. A hidden character has all its bytes escaped, not just the first. A broken
  // sequence does not swallow what follows: e2 82 z keeps its z. Literals such as "\x9b" "2J" are
  // split because a hex escape takes as many hex digits as it finds and would absorb the 2.
  return {
      {"printable ASCII", "1-0044 data_raw ~", "1-0044 data_raw ~", "1-0044 data_raw ~",
       "1-0044 data_raw ~"},
      {"ESC, tab, newline, DEL", "\x1b[31m\t\n\x7f", "\\x1b[31m\\x09\\x0a\\x7f",
       "\\x1b[31m\\x09\\x0a\\x7f", "\\x1b[31m\\x09\\x0a\\x7f"},
      {"a backslash", "a\\x1b", "a\\\\x1b", "a\\\\x1b", "a\\x1b"},
      {"two- and four-byte UTF-8", "caf\xc3\xa9 \xf0\x9f\x92\xa1", "caf\xc3\xa9 \xf0\x9f\x92\xa1",
       "caf\\xc3\\xa9 \\xf0\\x9f\\x92\\xa1", "caf\xc3\xa9 \xf0\x9f\x92\xa1"},
      {"U+00A0, the first after C1", "\xc2\xa0", "\xc2\xa0", "\\xc2\\xa0", "\xc2\xa0"},
      {"CSI, a C1 control in UTF-8", "\xc2\x9b", "\\xc2\\x9b", "\\xc2\\x9b", "\\xc2\\x9b"},
      {"a C1 byte on its own",
       "\x9b"
       "2J",
       "\\x9b"
       "2J",
       "\\x9b"
       "2J",
       "\\x9b"
       "2J"},
      {"not UTF-8 at all", "\xff\xfe", "\\xff\\xfe", "\\xff\\xfe", "\\xff\\xfe"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80",
       "\\xf4\\x90\\x80\\x80"},
      {"a sequence cut at the end", "x\xe2\x82", "x\\xe2\\x82", "x\\xe2\\x82", "x\\xe2\\x82"},
      {"a sequence cut by ASCII", "\xe2\x82z", "\\xe2\\x82z", "\\xe2\\x82z", "\\xe2\\x82z"},
      {"a NUL byte", std::string("a\0b", 3), "a\\x00b", "a\\x00b", "a\\x00b"},
      // Format characters: shown raw, each would make the text read as
      // other text (U+202E turns what follows it around).
      {"a right-to-left override, U+202E", "x\xe2\x80\xaey", "x\\xe2\\x80\\xaey",
       "x\\xe2\\x80\\xaey", "x\\xe2\\x80\\xaey"},
      {"the first embedding and the pop, U+202A and U+202C", "\xe2\x80\xaa\xe2\x80\xac",
       "\\xe2\\x80\\xaa\\xe2\\x80\\xac", "\\xe2\\x80\\xaa\\xe2\\x80\\xac",
       "\\xe2\\x80\\xaa\\xe2\\x80\\xac"},
      {"the first and the last isolate, U+2066 and U+2069", "\xe2\x81\xa6\xe2\x81\xa9",
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa9", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9",
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"a zero-width space and a right-to-left mark, U+200B and U+200F", "\xe2\x80\x8b\xe2\x80\x8f",
       "\\xe2\\x80\\x8b\\xe2\\x80\\x8f", "\\xe2\\x80\\x8b\\xe2\\x80\\x8f",
       "\\xe2\\x80\\x8b\\xe2\\x80\\x8f"},
      {"the line and the paragraph separator, U+2028 and U+2029", "\xe2\x80\xa8\xe2\x80\xa9",
       "\\xe2\\x80\\xa8\\xe2\\x80\\xa9", "\\xe2\\x80\\xa8\\xe2\\x80\\xa9",
       "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
      {"the byte order mark, U+FEFF", "\xef\xbb\xbf", "\\xef\\xbb\\xbf", "\\xef\\xbb\\xbf",
       "\\xef\\xbb\\xbf"},
      {"a soft hyphen, U+00AD", "\xc2\xad", "\\xc2\\xad", "\\xc2\\xad", "\\xc2\\xad"},
      {"the Arabic letter mark and the Mongolian vowel separator, U+061C and U+180E",
       "\xd8\x9c\xe1\xa0\x8e", "\\xd8\\x9c\\xe1\\xa0\\x8e", "\\xd8\\x9c\\xe1\\xa0\\x8e",
       "\\xd8\\x9c\\xe1\\xa0\\x8e"},
      {"a tag beyond the BMP, U+E0041", "\xf3\xa0\x81\x81", "\\xf3\\xa0\\x81\\x81",
       "\\xf3\\xa0\\x81\\x81", "\\xf3\\xa0\\x81\\x81"},
      {"their neighbours U+00AC, U+200A, U+2027, U+202F and U+2070",
       "\xc2\xac\xe2\x80\x8a\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0",
       "\xc2\xac\xe2\x80\x8a\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0",
       "\\xc2\\xac\\xe2\\x80\\x8a\\xe2\\x80\\xa7\\xe2\\x80\\xaf\\xe2\\x81\\xb0",
       "\xc2\xac\xe2\x80\x8a\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xb0"},
  };
}

TEST(SharedHelpers, UntrustedBytesAreShownAsEachProgramShowsThem) {
  for (const Shown& shown : shown_cases()) {
    SCOPED_TRACE(shown.what);
    EXPECT_EQ(common::visible(shown.text, kToolUtf8), shown.tool_utf8);
    EXPECT_EQ(common::visible(shown.text, kToolAscii), shown.tool_ascii);
    EXPECT_EQ(common::visible(shown.text, kSimulator), shown.simulator);
  }
}

constexpr common::Quoting kToolQuoting = {/*limit=*/40, /*ascii_only=*/false, /*utf8=*/true,
                                          /*tells_length=*/false};
// Differs from kToolQuoting in utf8 alone, so the two tool columns part only where a row holds a
// printable character beyond ASCII.
constexpr common::Quoting kToolAsciiQuoting = {/*limit=*/40, /*ascii_only=*/false, /*utf8=*/false,
                                               /*tells_length=*/false};
// The one setting that tells the length of a shortened value, and the one that writes a backslash
// as \x5c instead of doubling it.
constexpr common::Quoting kSimulatorQuoting = {/*limit=*/40, /*ascii_only=*/true, /*utf8=*/false,
                                               /*tells_length=*/true};

struct Quoted {
  const char* what;
  std::string text;
  std::string tool;        // in a UTF-8 locale
  std::string tool_ascii;  // in any other locale
  std::string simulator;
};

std::vector<Quoted> quoted_cases() {
  // As long as the limit of 40 in all three settings: this text is quoted whole, and one more byte
  // brings the cut and the dots. The length told is that of the raw text, so 40 x's and an ESC
  // give 41 bytes, not the 44 characters of the escaped form. The dots stand outside the closing
  // quote, which keeps them apart from dots in the value.
  const std::string k40(40, 'x');
  return {
      {"a plain word", "frob", "'frob'", "'frob'", "'frob'"},
      {"nothing", "", "''", "''", "''"},
      {"control bytes", "a\x1b\x7f\n", "'a\\x1b\\x7f\\x0a'", "'a\\x1b\\x7f\\x0a'",
       "'a\\x1b\\x7f\\x0a'"},
      {"a backslash", "a\\b", "'a\\\\b'", "'a\\\\b'", "'a\\x5cb'"},
      {"UTF-8 and a stray byte", "\xc3\xa9\xff", "'\xc3\xa9\\xff'", "'\\xc3\\xa9\\xff'",
       "'\\xc3\\xa9\\xff'"},
      {"CSI, a C1 control in UTF-8",
       "\xc2\x9b"
       "31mX",
       "'\\xc2\\x9b31mX'", "'\\xc2\\x9b31mX'", "'\\xc2\\x9b31mX'"},
      {"a C1 byte on its own",
       "\x9b"
       "31mX",
       "'\\x9b31mX'", "'\\x9b31mX'", "'\\x9b31mX'"},
      {"a right-to-left override, U+202E",
       "txt.\xe2\x80\xae"
       "exe",
       "'txt.\\xe2\\x80\\xaeexe'", "'txt.\\xe2\\x80\\xaeexe'", "'txt.\\xe2\\x80\\xaeexe'"},
      {"exactly the limit", k40, "'" + k40 + "'", "'" + k40 + "'", "'" + k40 + "'"},
      {"one byte beyond it", k40 + "y", "'" + k40 + "'...", "'" + k40 + "'...",
       "'" + k40 + "'... (41 bytes)"},
      {"a control byte beyond it", k40 + "\x1b", "'" + k40 + "'...", "'" + k40 + "'...",
       "'" + k40 + "'... (41 bytes)"},
  };
}

TEST(SharedHelpers, ValuesAreQuotedAsEachProgramQuotesThem) {
  for (const Quoted& quoted : quoted_cases()) {
    SCOPED_TRACE(quoted.what);
    EXPECT_EQ(common::quoted(quoted.text, kToolQuoting), quoted.tool);
    EXPECT_EQ(common::quoted(quoted.text, kToolAsciiQuoting), quoted.tool_ascii);
    EXPECT_EQ(common::quoted(quoted.text, kSimulatorQuoting), quoted.simulator);
  }
}

struct Number {
  std::string text;
  // Both bounds are inclusive: 100 and 3600000 are accepted between themselves, 99 and 3600001 are
  // refused.
  common::Decimal low;
  common::Decimal high;
  bool accepted;
  // Refused rows carry a 0 here that is not compared.
  common::Decimal value;  // when accepted
};

// The simulator's --seed goes up to this; the bound and the value must fit
// the grammar's number type on every build machine, a 32-bit one (whose
// long ends at 2147483647) among them.
constexpr common::Decimal kLargestSeed = std::numeric_limits<std::uint32_t>::max();

std::vector<Number> number_cases() {
  // Leading zeros do not mean octal: "0100" is 100, not 64. Too large a number is refused rather
  // than wrapped or clamped, whether it only exceeds the bound (4294967296) or has 26 digits and
  // fits no 64-bit type. Blanks and a plus sign, which strtoll would take, are refused too, as is
  // empty text.
  return {
      {"500", 100, 3600000, true, 500},
      {"0100", 100, 3600000, true, 100},
      {"100", 100, 3600000, true, 100},
      {"3600000", 100, 3600000, true, 3600000},
      {"0", 0, 0, true, 0},
      {"2147483647", 0, LONG_MAX, true, 2147483647},
      {"4294967295", 0, kLargestSeed, true, kLargestSeed},
      {"0", 0, kLargestSeed, true, 0},
      {"4294967296", 0, kLargestSeed, false, 0},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX},
      {"99", 100, 3600000, false, 0},
      {"3600001", 100, 3600000, false, 0},
      {"9", 0, 5, false, 0},
      {"9223372036854775807", 1, 1000000, false, 0},
      {"99999999999999999999999999", 0, LONG_MAX, false, 0},
      {"", 0, 10, false, 0},
      {" 5", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {"+5", 0, 10, false, 0},
      {"-5", 0, 10, false, 0},
      {"0x5", 0, 10, false, 0},
      {"5e0", 0, 10, false, 0},
      {"1.5", 0, 10, false, 0},
  };
}

TEST(SharedHelpers, NumbersAreDecimalDigitsWithinTheirBounds) {
  for (const Number& number : number_cases()) {
    SCOPED_TRACE("'" + number.text + "' in [" + std::to_string(number.low) + ", " +
                 std::to_string(number.high) + "]");
    // No row expects -1, so finding it afterwards shows that the call stored nothing. A starting
    // value of 0 would hide a store in a refused row and a missing one where 0 is accepted.
    common::Decimal value = -1;
    // An assertion, unlike the EXPECT checks of the other tests: a wrong verdict ends the test at
    // this row, since the value check below would then say little.
    ASSERT_EQ(common::parse_decimal(number.text, number.low, number.high, value), number.accepted);
    EXPECT_EQ(value, number.accepted ? number.value : -1) << "a refused number is not stored";
  }
}

}  // namespace
