// The conversions from an ini value's text: one table of (text, expected) rows
// per rule.
#include "config/ini_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Orlendi::ParseIniDecimal;
using Orlendi::ParseIniFlag;
using Orlendi::ParseIniKeyCode;
using Orlendi::ParseIniPercent;
using Orlendi::SplitIniList;

std::string Printable(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += c;
    } else {
      out += "\\x" + std::to_string(static_cast<unsigned char>(c));
    }
  }
  return out + "\"";
}

TEST(IniValues, FlagIsTrueOnlyForASingleOne) {
  const struct {
    std::string text;
    bool expected;
  } rows[] = {
      {"1", true},    {"0", false},  {"true", false}, {"TRUE", false}, {"01", false},
      {"2", false},   {" 1", false}, {"1 ", false},   {"1\t", false},  {"11", false},
      {"yes", false}, {"-1", false}, {"1.0", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Printable(row.text));
    EXPECT_EQ(ParseIniFlag(row.text), row.expected);
  }
}

TEST(IniValues, KeyCodeIsHexadecimalAsStrtoulReadsIt) {
  const std::string manyZeros(200, '0');
  const struct {
    std::string text;
    std::optional<std::uint32_t> expected;
  } rows[] = {
      // Key codes are hexadecimal: "45" is the E key, not 45.
      {"45", 69u},
      {"2D", 45u},
      {"2d", 45u},
      {"0x2D", 45u},
      {"0X2d", 45u},
      {"FF", 255u},
      {"100", 256u},
      {"10", 16u},
      {"0", 0u},
      // White space and a sign before the number.
      {" \t2D", 45u},
      {"\n10", 16u},
      {"+2D", 45u},
      {"+0x2D", 45u},
      // A minus negates modulo 2^32, as the 32-bit strtoul does.
      {"-1", 0xFFFFFFFFu},
      {"-0x10", 0xFFFFFFF0u},
      {"-FFFFFFFF", 1u},
      // Reading stops at the first character that is no hexadecimal digit.
      {"2Dzz", 45u},
      {"1 0", 1u},
      {"0x0x10", 0u},
      {"12.5", 0x12u},
      // "0x" with no digit after it is the number 0 followed by text.
      {"0x", 0u},
      {"0xG", 0u},
      // Leading zeros do not count against the 32-bit range.
      {manyZeros + "45", 69u},
      {"FFFFFFFF", 0xFFFFFFFFu},
      // No digit at all.
      {"", std::nullopt},
      {"G", std::nullopt},
      {"x2D", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"  ", std::nullopt},
      {"--1", std::nullopt},
      {"- 1", std::nullopt},
      {"\xC3\xA9", std::nullopt},
      // Out of the 32-bit range, also when negated.
      {"100000000", std::nullopt},
      {"-100000000", std::nullopt},
      {"FFFFFFFFFFFFFFFFFFFFFFFF", std::nullopt},
      {std::string(9999, 'F'), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Printable(row.text.substr(0, 40)));
    EXPECT_EQ(ParseIniKeyCode(row.text), row.expected);
  }
}

TEST(IniValues, DecimalIsSigned32BitAsStrtolReadsIt) {
  const struct {
    std::string text;
    std::optional<std::int32_t> expected;
  } rows[] = {
      {"0", 0},
      {"2", 2},
      {"-1", -1},
      {"+3", 3},
      {"  7", 7},
      {"\t-7", -7},
      {"2.9", 2},
      {"-2.9", -2},
      {"3abc", 3},
      {"0x10", 0},
      {"010", 10},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"A", std::nullopt},
      {".5", std::nullopt},
      {"- 1", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Printable(row.text));
    EXPECT_EQ(ParseIniDecimal(row.text), row.expected);
  }
}

TEST(IniValues, PercentAcceptsOnlyPlainNumbersFrom0To100) {
  const struct {
    std::string text;
    std::optional<float> expected;
  } rows[] = {
      {"50", 50.0f},
      {"0", 0.0f},
      {"100", 100.0f},
      {"100.0", 100.0f},
      {"12.5", 12.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"007", 7.0f},
      // strtof's longest prefix: a second point or a trailing minus ends it.
      {"1.2.3", 1.2f},
      {"5-", 5.0f},
      {"50-5", 50.0f},
      // Any character beyond "-", "." and digits refuses the whole text.
      {"50%", std::nullopt},
      {"+50", std::nullopt},
      {"5 0", std::nullopt},
      {" 50", std::nullopt},
      {"50 ", std::nullopt},
      {"5e1", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"50,5", std::nullopt},
      // No number can be read.
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"--5", std::nullopt},
      {"-.", std::nullopt},
      // Out of range.
      {"150", std::nullopt},
      {"-5", std::nullopt},
      {"100.001", std::nullopt},
      {"-0.001", std::nullopt},
      {"1" + std::string(60, '0'), std::nullopt},
      {std::string(9999, '9'), std::nullopt},
      // Too small for a float is as near 0 as a float gets.
      {"0." + std::string(60, '0') + "1", 0.0f},
      {"-0." + std::string(60, '0') + "1", 0.0f},  // strtof's -0 lies in the range
      // A negative number still representable (here as a subnormal) is below 0.
      {"-0." + std::string(40, '0') + "1", std::nullopt},
      {"0." + std::string(40, '0') + "1", 1e-41f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Printable(row.text.substr(0, 40)));
    const std::optional<float> value = ParseIniPercent(row.text);
    ASSERT_EQ(value.has_value(), row.expected.has_value());
    if (value) {
      EXPECT_FLOAT_EQ(*value, *row.expected);
    }
  }
}

TEST(IniValues, PercentOfMinusZeroIsPlainZero) {
  for (const std::string text : {"-0", "-0.0", "-.0"}) {
    SCOPED_TRACE(text);
    const std::optional<float> value = ParseIniPercent(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 0.0f);
    EXPECT_FALSE(std::signbit(*value));
  }
}

TEST(IniValues, ListDropsEverySpaceAndKeepsEmptyItems) {
  using Items = std::vector<std::string>;
  const struct {
    std::string text;
    Items expected;
  } rows[] = {
      {"", {}},
      {"   ", {}},
      {"a", {"a"}},
      {"a,b,c", {"a", "b", "c"}},
      {"a, b, c", {"a", "b", "c"}},
      {" a , b ", {"a", "b"}},
      {"Inventory Menu", {"InventoryMenu"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {",", {"", ""}},
      {" , ", {"", ""}},
      {",,", {"", "", ""}},
      // Only code 32 is removed: tabs and other white space stay in the items.
      {"a\t,b", {"a\t", "b"}},
      {"\t", {"\t"}},
      {"a\xA0"
       "b",
       {"a\xA0"
        "b"}},
      {"a,a", {"a", "a"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Printable(row.text));
    EXPECT_EQ(SplitIniList(row.text), row.expected);
  }
}

}  // namespace
