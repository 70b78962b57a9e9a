// The loader's view of the version record: its 604 bytes as they must be,
// shared by the in-process and the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace OrlendiTest {

inline constexpr std::size_t VersionRecordSize = 604;

struct RecordWord {
  std::size_t offset;
  std::uint32_t value;
};

struct RecordText {
  std::size_t offset;
  const char* text;  // NUL-padded to 256 bytes
};

inline constexpr RecordWord VersionRecordWords[] = {
    {0, 1},   {4, 0x06020000}, {520, 0}, {524, 0}, {528, 0x010F0DE0}, {532, 0}, {536, 0}, {540, 0},
    {544, 0}, {548, 0},        {552, 0}, {556, 0}, {560, 0},          {564, 0}, {568, 0}, {572, 0},
    {576, 0}, {580, 0},        {584, 0}, {588, 0}, {592, 0},          {596, 0}, {600, 0},
};

inline constexpr RecordText VersionRecordTexts[] = {{8, "Orlendi"}, {264, "The Orlendi team"}};

inline std::array<std::uint8_t, VersionRecordSize> ExpectedVersionRecord() {
  std::array<std::uint8_t, VersionRecordSize> bytes{};
  for (const RecordWord& word : VersionRecordWords)
    for (int index = 0; index < 4; ++index)
      bytes[word.offset + index] = static_cast<std::uint8_t>(word.value >> (8 * index));
  for (const RecordText& text : VersionRecordTexts)
    std::memcpy(&bytes[text.offset], text.text, std::strlen(text.text));
  return bytes;
}

// Every byte of the record against the table, naming the offsets that differ.
inline void ExpectVersionRecordBytes(const void* record) {
  const auto expected = ExpectedVersionRecord();
  const auto* actual = static_cast<const std::uint8_t*>(record);
  std::ostringstream differences;
  for (std::size_t offset = 0; offset < VersionRecordSize; ++offset) {
    if (actual[offset] != expected[offset])
      differences << ' ' << offset << ':' << int{actual[offset]} << "!=" << int{expected[offset]};
  }
  EXPECT_EQ(differences.str(), "") << "offset:actual!=expected";
}

}  // namespace OrlendiTest
