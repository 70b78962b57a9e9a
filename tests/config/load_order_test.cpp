// The settings load as the profile reader sees it: which file, section and key
// are asked for, in which order, with which default and buffer; and that
// reading only the keys the reader lists gives the values of reading every
// key, on real files through the real reader. The reader is watched through
// the test executable's import table and still answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "config/element_settings.h"
#include "config/settings_table.h"
#include "game_folder.h"
#include "record_fields.h"
#include "standin/iat.h"

namespace {

using Orlendi::SettingKey;
using Orlendi::SettingScope;
using OrlendiTest::GameFolder;

std::vector<std::string> calls;
std::vector<std::string> badArguments;  // anything but "", a zeroed buffer, and 10000 for a value
decltype(&GetPrivateProfileStringA) realReader = nullptr;
decltype(&GetPrivateProfileSectionA) realSectionReader = nullptr;
// Set: the reader lists every section of the table once and every key of the
// table in each, so the load reads every key, as it did before it asked for
// lists: the reference the lists are held against.
bool listEverything = false;

std::string TextOf(const char* text) { return text != nullptr ? text : "-"; }

// "Orlendi [Global] iHUDToggle"; a list of names is asked for with "-".
std::string Call(std::string_view file, std::string_view section, std::string_view key) {
  return std::string(file) + " [" + std::string(section) + "] " + std::string(key);
}

DWORD Names(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  std::string list;
  for (const std::string& name : names) list.append(name).push_back('\0');
  if (list.size() + 2 > size) return 0;
  std::copy(list.begin(), list.end(), buffer);
  buffer[list.size()] = '\0';
  return static_cast<DWORD>(list.size());
}

DWORD EveryName(LPCSTR section, LPSTR buffer, DWORD size) {
  std::vector<std::string> names;
  if (section == nullptr) {
    names = {Orlendi::ScopeSection(SettingScope::Global), Orlendi::ScopeSection(SettingScope::SitWaitMenu)};
    for (const char* element : Orlendi::ElementSectionNames) names.emplace_back(element);
  } else {
    SettingScope scope = SettingScope::Global;
    std::size_t record = 0;
    if (Orlendi::FindSettingSection(section, scope, record)) {
      for (const SettingKey& row : Orlendi::SettingKeys())
        if (row.scope == scope) names.emplace_back(row.key);
    }
  }
  return Names(names, buffer, size);
}

DWORD WINAPI RecordingReader(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                             LPCSTR path) {
  const std::string file = std::filesystem::path(TextOf(path)).stem().string();
  const std::string call = Call(file, TextOf(section), TextOf(key));
  calls.push_back(call);
  if (fallback == nullptr || *fallback != '\0') badArguments.push_back(call + ": default not empty");
  if (key != nullptr && size != 10000) badArguments.push_back(call + ": size " + std::to_string(size));
  for (DWORD at = 0; buffer != nullptr && at < size; ++at) {
    if (buffer[at] != '\0') {
      badArguments.push_back(call + ": buffer not zeroed");
      break;
    }
  }
  if (listEverything && key == nullptr) return EveryName(section, buffer, size);
  return realReader(section, key, fallback, buffer, size, path);
}

// A section's entries are asked for only to learn whether it has any.
DWORD WINAPI RecordingSectionReader(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR path) {
  calls.push_back(Call(std::filesystem::path(TextOf(path)).stem().string(), TextOf(section), "<entries>"));
  return realSectionReader(section, buffer, size, path);
}

class WatchedReader {
 public:
  WatchedReader() {
    realReader = reinterpret_cast<decltype(realReader)>(
        Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                            reinterpret_cast<const void*>(&RecordingReader)));
    realSectionReader = reinterpret_cast<decltype(realSectionReader)>(
        Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileSectionA",
                            reinterpret_cast<const void*>(&RecordingSectionReader)));
    calls.clear();
    badArguments.clear();
    listEverything = false;
  }
  ~WatchedReader() {
    listEverything = false;
    if (realReader != nullptr) {
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileStringA",
                          reinterpret_cast<const void*>(realReader));
    }
    if (realSectionReader != nullptr) {
      Standin::SwapImport(GetModuleHandleA(nullptr), "kernel32.dll", "GetPrivateProfileSectionA",
                          reinterpret_cast<const void*>(realSectionReader));
    }
  }
  WatchedReader(const WatchedReader&) = delete;
  WatchedReader& operator=(const WatchedReader&) = delete;
  bool Installed() const { return realReader != nullptr && realSectionReader != nullptr; }
};

// What stands where a file would: nothing, a directory, or these bytes.
struct IniFileState {
  enum { Absent, Directory, Text } kind = Absent;
  std::string bytes;
};
IniFileState Text(std::string bytes) { return {IniFileState::Text, std::move(bytes)}; }
const IniFileState Absent{};
const IniFileState Directory{IniFileState::Directory, {}};

void Put(const GameFolder& game, std::string_view baseName, const IniFileState& file) {
  if (file.kind == IniFileState::Text) game.WriteIni(baseName, file.bytes);
  if (file.kind == IniFileState::Directory) game.MakeIniDirectory(baseName);
}

struct FilePair {
  std::string name;
  IniFileState defaultFile;
  IniFileState customFile;
};

void PutFiles(const GameFolder& game, const FilePair& pair) {
  Put(game, "Orlendi", pair.defaultFile);
  Put(game, "OrlendiCustom", pair.customFile);
}

// A UTF-16 file's bytes: its mark, then each character in two bytes.
std::string Utf16(std::u16string_view text, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t c : text) {
    const char low = static_cast<char>(c & 0xFF);
    const char high = static_cast<char>(c >> 8);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}
std::string Utf16(std::string_view text, bool littleEndian) {
  return Utf16(std::u16string(text.begin(), text.end()), littleEndian);
}

// The calls of reading every key of `section`'s scope, in the table's order.
std::vector<std::string> EveryKeyRead(std::string_view file, std::string_view section) {
  SettingScope scope = SettingScope::Global;
  std::size_t record = 0;
  Orlendi::FindSettingSection(section, scope, record);
  std::vector<std::string> expected;
  for (const SettingKey& row : Orlendi::SettingKeys())
    if (row.scope == scope) expected.push_back(Call(file, section, row.key));
  return expected;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

std::string Listing(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& call : list) out.append(call).append("\n");
  return out;
}

TEST(SettingsLoadOrder, EachFileListsItsSectionsAndKeysOnceAndOnlyTheKeysItHoldsAreRead) {
  const std::string manyKeys = [] {
    std::string lines = "[TopCenterGroup]\n";
    for (int key = 0; key < 1000; ++key) lines += "unknown" + std::to_string(key) + "=1\n";
    return lines + "bShowAlways=1\n";
  }();
  const struct Row {
    FilePair files;
    std::vector<std::string> expected;
  } rows[] = {
      {"both files, a key in each",
       Text("[Global]\niHUDToggle=2D\n"),
       Text("[CenterGroup]\nbShowAlways=1\n"),
       {"Orlendi [-] -", "Orlendi [Global] -", "Orlendi [Global] iHUDToggle", "OrlendiCustom [-] -",
        "OrlendiCustom [CenterGroup] -", "OrlendiCustom [CenterGroup] bShowAlways"}},
      {"the default file alone",
       Text("[Global]\niHUDToggle=2D\n"),
       Absent,
       {"Orlendi [-] -", "Orlendi [Global] -", "Orlendi [Global] iHUDToggle"}},
      {"the custom file alone",
       Absent,
       Text("[CenterGroup]\nbShowAlways=1\n"),
       {"OrlendiCustom [-] -", "OrlendiCustom [CenterGroup] -", "OrlendiCustom [CenterGroup] bShowAlways"}},
      {"neither file", Absent, Absent, {}},
      {"a directory in a file's place", Directory, Absent, {"Orlendi [-] -"}},
      // Names in any case, a line without "=", an empty value, a comment, a key and
      // a section the plugin does not read: only the keys of the table are read, by
      // the table's names, in its order.
      {"names in another case, lines that are no keys",
       Text("[global]\ntFadeIn=\nIHUDTOGGLE=2D\nbPlayUIFeedbackSounds\n; tLinger=5\nUnknown=1\n"
            "[Elsewhere]\ntLinger=1\n"),
       Absent,
       {"Orlendi [-] -", "Orlendi [Global] -", "Orlendi [Global] iHUDToggle", "Orlendi [Global] tFadeIn"}},
      // Every record takes the sit-and-wait menu's keys from one read.
      {"the sit-and-wait menu's keys",
       Text("[SitWaitMenu]\nbShowButtonBar=1\nbShowButtonBackground=0\n"),
       Absent,
       {"Orlendi [-] -", "Orlendi [SitWaitMenu] -", "Orlendi [SitWaitMenu] bShowButtonBar",
        "Orlendi [SitWaitMenu] bShowButtonBackground"}},
      {"a UTF-16 file",
       Text(Utf16("[Global]\r\niHUDToggle=2D\r\n", true)),
       Absent,
       {"Orlendi [-] -", "Orlendi [Global] -", "Orlendi [Global] iHUDToggle"}},
      // The list grows until it holds every name: the key after 1,000 others is read.
      {"a list longer than the first buffer",
       Text(manyKeys),
       Absent,
       {"Orlendi [-] -", "Orlendi [TopCenterGroup] -", "Orlendi [TopCenterGroup] -",
        "Orlendi [TopCenterGroup] bShowAlways"}},
      // Where a list might leave out a key the reader finds, every key is read: a
      // section given twice, a section that lists nothing but holds entries (the
      // reader lists no key when the first has an empty name), a name written
      // beyond ASCII.
      {"a section given twice",
       Text("[CenterGroup]\nbShowAlways=1\n[Global]\niHUDToggle=2D\n[centergroup]\nbShowInCombat=1\n"),
       Absent,
       Join({{"Orlendi [-] -", "Orlendi [Global] -", "Orlendi [Global] iHUDToggle"},
             EveryKeyRead("Orlendi", "CenterGroup")})},
      {"sections that list no key, one empty, one with a hidden key",
       Text("[Global]\n; a comment\n[CenterGroup]\n=1\nbShowAlways=1\n"), Absent,
       Join({{"Orlendi [-] -", "Orlendi [Global] -", "Orlendi [Global] <entries>", "Orlendi [CenterGroup] -",
              "Orlendi [CenterGroup] <entries>"},
             EveryKeyRead("Orlendi", "CenterGroup")})},
      {"a key name beyond ASCII", Text("[Global]\ncl\xE9=1\niHUDToggle=2D\n"), Absent,
       Join({{"Orlendi [-] -", "Orlendi [Global] -"}, EveryKeyRead("Orlendi", "Global")})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.files.name);
    GameFolder game;
    PutFiles(game, row.files);
    WatchedReader reader;
    ASSERT_TRUE(reader.Installed()) << "the test executable does not import GetPrivateProfileStringA";
    Orlendi::SettingsRecords records;
    Orlendi::BuildSettings(records);
    EXPECT_EQ(Listing(calls), Listing(row.expected));
    EXPECT_TRUE(badArguments.empty()) << badArguments.front();
  }
}

TEST(SettingsLoadOrder, ASectionNameBeyondASCIIHasEverySectionReadKeyByKey) {
  GameFolder game;
  game.WriteIni("Orlendi",
                "[Gl\xF6"
                "bal]\niHUDToggle=2D\n");
  WatchedReader reader;
  ASSERT_TRUE(reader.Installed());
  Orlendi::SettingsRecords records;
  Orlendi::BuildSettings(records);
  std::vector<std::string> expected{"Orlendi [-] -"};
  // [Global], the records' sections in their order, then [SitWaitMenu].
  std::vector<std::string> sections{Orlendi::ScopeSection(SettingScope::Global)};
  for (const char* element : Orlendi::ElementSectionNames) sections.emplace_back(element);
  sections.emplace_back(Orlendi::ScopeSection(SettingScope::SitWaitMenu));
  for (const std::string& section : sections) {
    for (const std::string& call : EveryKeyRead("Orlendi", section)) expected.push_back(call);
  }
  EXPECT_EQ(Listing(calls), Listing(expected));
}

// --- reading only what is listed gives the values of reading every key ---

std::string AllFields(const Orlendi::SettingsRecords& records) {
  std::string out = OrlendiFuzz::Fields(records.global);
  for (const Orlendi::ElementSettings& record : records.elements) out += OrlendiFuzz::Fields(record);
  return out;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fuzz targets' inputs of two files: a byte of which are there (bit 0
// Orlendi.ini, bit 1 OrlendiCustom.ini), Orlendi.ini, a byte 0x1F, OrlendiCustom.ini.
FilePair SplitFuzzInput(std::string name, const std::string& input) {
  FilePair pair{std::move(name), Absent, Absent};
  if (input.empty()) return pair;
  const std::string rest = input.substr(1);
  const std::size_t split = rest.find('\x1F');
  if (input[0] & 1) pair.defaultFile = Text(rest.substr(0, split));
  if (input[0] & 2)
    pair.customFile = Text(split == std::string::npos ? std::string() : rest.substr(split + 1));
  return pair;
}

std::vector<FilePair> RepositoryFiles() {
  const std::filesystem::path source = ORLENDI_SOURCE_PATH;
  const std::string shipped = Bytes(source / "dist" / "Orlendi.ini");
  const std::string example =
      Bytes(source / "tools" / "play" / "example" / "Data" / "Kelvar" / "Plugins" / "OrlendiCustom.ini");
  std::vector<FilePair> pairs{{"the shipped file", Text(shipped), Absent},
                              {"the shipped file and the example's", Text(shipped), Text(example)}};
  for (const char* target : {"check", "motion"}) {
    for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz" / "seeds" / target))
      pairs.push_back(
          SplitFuzzInput(std::string(target) + "/" + entry.path().filename().string(), Bytes(entry.path())));
  }
  // A single file's seeds, each as the custom file over the shipped one.
  for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz" / "seeds" / "ini_scan"))
    pairs.push_back(
        {"ini_scan/" + entry.path().filename().string(), Text(shipped), Text(Bytes(entry.path()))});
  return pairs;
}

std::vector<FilePair> AwkwardFiles() {
  std::string longList = "[Global]\n";
  for (int key = 0; key < 40000; ++key) longList += "iHUDToggle" + std::to_string(key) + "=1\n";
  longList += "tFadeIn=300\n";
  return {
      {"a section given twice, the second with other values",
       Text("[RightMeters]\nbShowAlways=1\n[RIGHTMETERS]\nbShowAlways=0\nbShowInCombat=1\n"), Absent},
      {"keys repeated in other cases", Text("[Global]\niHUDToggle=2D\nIHUDTOGGLE=FF\nihudtoggle=24\n"),
       Text("[global]\nTFADEIN=100\ntFadeIn=200\n")},
      {"a key without \"=\" before one with it", Text("[Global]\niHUDToggle\niHUDToggle=2D\n"), Absent},
      {"empty values and blanks",
       Text("[Global]\niHUDToggle=\n  tFadeIn  =  150  \n[CenterGroup]\nsShowWhileMenuOpen=\" \"\n"),
       Text("[CenterGroup]\nsShowWhileMenuOpen=\n")},
      {"a first key with an empty name", Text("[CenterGroup]\n=1\nbShowAlways=1\nbShowInCombat=1\n"), Absent},
      {"an empty name between keys", Text("[CenterGroup]\nbShowAlways=1\n=x\nbShowInCombat=1\n"), Absent},
      {"a list longer than the first buffers", Text(longList), Absent},
      {"UTF-16, both byte orders",
       Text(Utf16("[Global]\r\niHUDToggle=2D\r\n[CenterGroup]\r\nbShowAlways=1\r\n", true)),
       Text(Utf16("[CenterGroup]\r\nbShowInCombat=1\r\n[Global]\r\ntFadeIn=100\r\n", false))},
      {"names beyond ASCII",
       Text("[Global]\ncl\xE9=1\niHUDToggle=2D\n[Gl\xF6"
            "bal]\ntFadeIn=5\n"),
       // "iHUDPee\u212AKey": the code page writes the Kelvin sign as a K.
       Text(Utf16(u"[Global]\r\niHUDPee\u212AKey=2E\r\n\u4E2D=1\r\n", true))},
      {"a UTF-8 mark", Text("\xEF\xBB\xBF[Global]\r\niHUDToggle=2D\r\n"),
       Text("\xEF\xBB\xBF\xEF\xBB\xBF[Global]\r\ntFadeIn=1\r\n")},
      {"a header without its bracket, keys before any header",
       Text("iHUDToggle=2D\n[Global\ntFadeIn=100\n[Global] after\ntLinger=5\n"), Absent},
      {"a directory and a missing file", Directory, Absent},
  };
}

// Files a player might write, seeded: the table's keys in any case, in their
// sections, in others and twice, with lines that are no keys.
std::vector<FilePair> SeededFiles(int count) {
  std::mt19937 random(20250105u);
  const auto pick = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
  const std::vector<std::string> values{
      "1", "0", "2D", "0x24", "50", "150", "-1", "", "ScopeMenu,,Scope Menu", "1,2,x", "\"7\"", "100"};
  std::vector<std::string> sections{"Global", "SitWaitMenu", "Elsewhere"};
  for (const char* element : Orlendi::ElementSectionNames) sections.emplace_back(element);
  const std::span<const SettingKey> rows = Orlendi::SettingKeys();
  const auto file = [&] {
    std::string text;
    const std::size_t lines = 1 + pick(60);
    for (std::size_t line = 0; line < lines; ++line) {
      if (line == 0 || pick(6) == 0) text += "[" + sections[pick(sections.size())] + "]\n";
      std::string key = rows[pick(rows.size())].key;
      for (char& c : key)
        if (pick(4) == 0)
          c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                            : std::toupper(c));
      switch (pick(12)) {
        case 0:
          text += key + "\n";  // no "="
          break;
        case 1:
          text += "=" + values[pick(values.size())] + "\n";  // an empty name
          break;
        case 2:
          text += "; " + key + "=1\n";
          break;
        default:
          text += key + "=" + values[pick(values.size())] + "\n";
      }
    }
    return pick(8) == 0 ? Utf16(text, pick(2) == 0) : text;
  };
  std::vector<FilePair> pairs;
  for (int at = 0; at < count; ++at) {
    pairs.push_back({"seeded file pair " + std::to_string(at), pick(5) == 0 ? Absent : Text(file()),
                     pick(3) == 0 ? Absent : Text(file())});
  }
  return pairs;
}

TEST(SettingsReads, ReadingTheListedKeysGivesTheRecordsOfReadingEveryKey) {
  std::vector<FilePair> pairs = RepositoryFiles();
  for (std::vector<FilePair> more : {AwkwardFiles(), SeededFiles(40)})
    pairs.insert(pairs.end(), more.begin(), more.end());
  for (const FilePair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    GameFolder game;
    PutFiles(game, pair);
    WatchedReader reader;
    ASSERT_TRUE(reader.Installed());
    Orlendi::SettingsRecords listed, everyKey;
    Orlendi::BuildSettings(listed);
    const std::size_t listedCalls = calls.size();
    calls.clear();
    listEverything = true;
    Orlendi::BuildSettings(everyKey);
    EXPECT_EQ(AllFields(listed), AllFields(everyKey));
    EXPECT_LE(listedCalls, calls.size());
  }
}

}  // namespace
