/*
 * Finds where a loaded plugin DLL keeps ten of its global records, so that their memory can be
 * read from outside. attach first compares the DLL's version and build with the tool's own,
 * because a record only makes sense under the layout it was compiled with. It then parses the
 * DLL's file on disk as a PE image and maps its COFF symbol names to offsets from the image base.
 * A file without those symbols names a separate one by debug link, which must match a checksum.
 * The offsets are added to the module's address, and attached_ turns true only when the ten
 * records have one.
 */
#include "plugin_view.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "dll_version.h"
#include "orlendi_version.h"
#include "state/evaluation_state.h"

namespace Orlendi::Play {
namespace {

// The plugin's records by their linker names.
constexpr const char* ToggleSymbol = "_ZN7Orlendi17manualToggleStateE";
// These are Itanium C++ mangled names, where each part follows its length: 11lingerState is
// lingerState, 11 characters, in the namespace Orlendi. Renaming or moving one of these globals in
// the plugin changes its symbol, and attach then finds no address for it and fails.
constexpr const char* LingerSymbol = "_ZN7Orlendi11lingerStateE";
constexpr const char* FadeSymbol = "_ZN7Orlendi9fadeStateE";
constexpr const char* KeysSymbol = "_ZN7Orlendi12keyPollStateE";
constexpr const char* EvaluationSymbol = "_ZN7Orlendi15evaluationStateE";
constexpr const char* GlobalSymbol = "_ZN7Orlendi14globalSettingsE";
constexpr const char* ElementsSymbol = "_ZN7Orlendi15elementSettingsE";
constexpr const char* FormsSymbol = "_ZN7Orlendi11pluginFormsE";
constexpr const char* RevealsSymbol = "_ZN7Orlendi12revealMemoryE";
constexpr const char* FileReloadsSymbol = "_ZN7Orlendi17fileChangeReloadsE";

// A file that cannot be opened and an empty one both come back as no bytes; attach skips such a
// debug file and goes on to the next folder.
std::vector<unsigned char> ReadWholeFile(const std::string& path) {
  std::ifstream file(std::filesystem::path(Tools::SystemPath(path)), std::ios::binary);
  if (!file) return {};
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The checksum a debug link names its file by (CRC-32, as zlib and the
// binutils compute it).
std::uint32_t Crc32(const std::vector<unsigned char>& bytes) {
  // Built once, on the first call. An entry is the remainder of one byte value, so the loop below
  // handles a byte at a time instead of a bit. The start value and the last XOR belong to the
  // checksum: "123456789" gives cbf43926 and no bytes give 0.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Copies a T out of the bytes, or answers false when it would reach past their end. The offset is
// compared first, so the subtraction cannot wrap around; memcpy is used because a file offset need
// not be aligned for T.
template <class T>
bool At(const std::vector<unsigned char>& bytes, std::size_t offset, T& value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

// The parts of a PE file the symbol search needs. The order of `sections` matters: a symbol names
// its section by its number in this list, counted from 1.
struct Image {
  std::vector<IMAGE_SECTION_HEADER> sections;
  std::uint32_t symbolTable = 0;
  std::uint32_t symbolCount = 0;
};

// The four bytes at 0x3C hold the offset of the PE signature; the file header follows it. False
// means the bytes are not such an image or end too early, and `image` may then be partly filled.
bool ParseImage(const std::vector<unsigned char>& bytes, Image& image) {
  std::uint32_t peOffset = 0;
  std::uint32_t signature = 0;
  IMAGE_FILE_HEADER header{};
  if (!At(bytes, 0x3C, peOffset) || !At(bytes, peOffset, signature) || signature != IMAGE_NT_SIGNATURE ||
      !At(bytes, peOffset + 4, header)) {
    return false;
  }
  image.symbolTable = header.PointerToSymbolTable;
  image.symbolCount = header.NumberOfSymbols;
  // The section headers start after the optional header, whose size is taken from the file header
  // because it differs between 32-bit and 64-bit images.
  const std::size_t first = peOffset + 4 + sizeof(IMAGE_FILE_HEADER) + header.SizeOfOptionalHeader;
  for (std::size_t index = 0; index < header.NumberOfSections; ++index) {
    IMAGE_SECTION_HEADER section{};
    if (!At(bytes, first + index * sizeof(section), section)) return false;
    image.sections.push_back(section);
  }
  return true;
}

// What the DLL's .gnu_debuglink section names: the file of its symbols and
// that file's checksum.
struct DebugLink {
  std::string name;  // empty: none
  std::uint32_t crc = 0;
};

DebugLink DebugLinkOf(const std::vector<unsigned char>& bytes, const Image& image) {
  for (const IMAGE_SECTION_HEADER& section : image.sections) {
    // A long section name stands in the string table ("/4"): the link is known by its contents.
    if (std::strncmp(reinterpret_cast<const char*>(section.Name), ".gnu_deb", 8) != 0 &&
        std::strncmp(reinterpret_cast<const char*>(section.Name), "/", 1) != 0) {
      continue;
    }
    // The offsets are those of the file on disk, not of the loaded module. The end is cut to the
    // file's size, so a section header that claims more cannot lead the loop past the bytes.
    const std::size_t start = section.PointerToRawData;
    const std::size_t end = std::min<std::size_t>(bytes.size(), start + section.SizeOfRawData);
    DebugLink link;
    std::size_t at = start;
    for (; at < end && bytes[at] != 0; ++at) link.name += static_cast<char>(bytes[at]);
    // The name, its NUL, padding to four bytes, then the checksum.
    const std::size_t crcAt = start + (at - start + 4) / 4 * 4;
    // For Orlendi.dll.debug, 17 characters, the NUL stands at 17, two bytes pad to 20, and (17 +
    // 4) / 4 * 4 = 20 is where the checksum starts. The ".debug" ending keeps out other sections
    // with long names.
    if (link.name.size() > 6 && link.name.compare(link.name.size() - 6, 6, ".debug") == 0 &&
        crcAt + 4 <= end && At(bytes, crcAt, link.crc)) {
      return link;
    }
  }
  return {};
}

// Every external symbol's address relative to the image base, by name.
std::map<std::string, std::uint32_t> Symbols(const std::vector<unsigned char>& bytes, const Image& image) {
  std::map<std::string, std::uint32_t> found;
  constexpr std::size_t RecordSize = 18;
  // The string table lies directly behind the symbol records. A stripped image has a count of 0,
  // so the loop does not run and the map stays empty.
  const std::size_t strings = image.symbolTable + std::size_t{image.symbolCount} * RecordSize;
  for (std::uint32_t index = 0; index < image.symbolCount; ++index) {
    const std::size_t record = image.symbolTable + std::size_t{index} * RecordSize;
    unsigned char raw[RecordSize];
    if (!At(bytes, record, raw)) break;
    std::uint32_t value = 0;
    std::int16_t sectionNumber = 0;
    std::memcpy(&value, raw + 8, 4);
    std::memcpy(&sectionNumber, raw + 12, 2);
    const unsigned auxiliary = raw[17];
    std::string name;
    std::uint32_t zeros = 0;
    std::memcpy(&zeros, raw, 4);
    // Four zero bytes mean the name is longer than eight characters and stands in the string
    // table, at the offset in the next four bytes. Otherwise the eight bytes are the name itself,
    // with no NUL when it fills them, hence strnlen.
    if (zeros == 0) {
      std::uint32_t offset = 0;
      std::memcpy(&offset, raw + 4, 4);
      for (std::size_t at = strings + offset; at < bytes.size() && bytes[at] != 0; ++at) {
        name += static_cast<char>(bytes[at]);
      }
    } else {
      name.assign(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), 8));
    }
    // Section numbers count from 1; 0 and negative ones mark undefined, absolute and debugging
    // symbols, which have no address in a section. The value is relative to its section, so the
    // section's own address is added. emplace keeps the first of two records with one name.
    if (sectionNumber > 0 && static_cast<std::size_t>(sectionNumber) <= image.sections.size()) {
      found.emplace(name, image.sections[static_cast<std::size_t>(sectionNumber) - 1].VirtualAddress + value);
    }
    // Auxiliary records are counted in symbolCount but hold no symbol; reading one as a name would
    // put nonsense in the map.
    index += auxiliary;
  }
  return found;
}

// Keeps the last slash, so a file name can be appended directly; a path without one gives "".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the symbols of a shipped, stripped DLL may lie, in the order they are
// looked for, each ending in a backslash.
std::vector<std::string> SymbolFolders(const std::string& dllFolder, const std::string& gameFolder) {
  const std::string tool = Tools::ProgramFolder();
  std::vector<std::string> folders;
  for (std::string folder : {tool, dllFolder, tool + "example\\Data\\Kelvar\\Plugins\\", gameFolder}) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    // Folders are compared by their text, after the backslash is added, so a DLL that lies beside
    // the tool is not searched for twice.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

// A folder of that name counts as no file, and so does a path whose attributes cannot be read.
bool GameFileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Tools::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PluginReader::attach(HMODULE module, const std::string& dllPath, const std::string& gameFolder) {
  // Cleared first, so that after a failed attach read() hands out default records instead of
  // following old pointers.
  attached_ = false;
  // Its records are read as this tool's build lays them out: only the same build's.
  const Tools::DllVersion version = Tools::ReadDllVersion(dllPath);
  plugin_ = "Orlendi.dll " + Tools::DescribeDllVersion(version);
  if (version.version != ORLENDI_FILE_VERSION_TEXT) {
    why_ = (version.version.empty() ? "Orlendi.dll carries no version"
                                    : "Orlendi.dll is version " + version.version) +
           ", and this orlendi-play reads the records of version " ORLENDI_FILE_VERSION_TEXT
           " only: play it with the tools archive of its own release";
    return false;
  }
  // Two builds can share a version and still lay out their records differently, so the build has
  // to match as well.
  if (version.build != Tools::ToolBuild()) {
    why_ = "Orlendi.dll is " + (version.build.empty() ? std::string("of no named build") : version.build) +
           ", and this orlendi-play reads the records of " + Tools::ToolBuild() +
           " only: play it with the tools archive of the same release";
    return false;
  }
  std::vector<unsigned char> bytes = ReadWholeFile(dllPath);
  Image image;
  if (!ParseImage(bytes, image)) {
    why_ = "Orlendi.dll could not be read as a DLL";
    return false;
  }
  std::map<std::string, std::uint32_t> symbols = Symbols(bytes, image);
  // One record stands for the whole symbol table here; a record missing on its own is caught by
  // the loop at the end.
  if (symbols.count(ToggleSymbol) == 0) {
    // A shipped DLL keeps its symbols in the file its debug link names, by name and checksum.
    const DebugLink link = DebugLinkOf(bytes, image);
    std::string mismatch, found;
    for (const std::string& folder : SymbolFolders(FolderOf(dllPath), gameFolder)) {
      if (link.name.empty()) break;
      const std::string path = folder + link.name;
      std::vector<unsigned char> debug = ReadWholeFile(path);
      if (debug.empty()) continue;
      // The first file with a wrong checksum is remembered for the message, but the search goes
      // on: a later folder may hold the right one.
      if (const std::uint32_t crc = Crc32(debug); crc != link.crc) {
        if (mismatch.empty())
          mismatch = path + " is of another build (its checksum is " + Hex(crc) +
                     ", the DLL's debug link asks for " + Hex(link.crc) + ")";
        continue;
      }
      Image debugImage;
      if (!ParseImage(debug, debugImage)) continue;
      // Replaces the DLL's own symbols as a whole; offsets from two files are not mixed.
      symbols = Symbols(debug, debugImage);
      found = path;
      break;
    }
    if (found.empty()) {
      why_ = mismatch.empty() ? "Orlendi.dll carries no symbols, and no " +
                                    (link.name.empty() ? std::string("Orlendi.dll.debug") : link.name) +
                                    " lies beside orlendi-play.exe, beside the DLL or in the game folder"
                              : mismatch;
      why_ +=
          ": put the Orlendi.dll.debug of the DLL's release (its tools archive carries it) beside "
          "orlendi-play.exe";
      return false;
    }
  }
  // The offsets hold wherever Windows loaded the module, since its handle is the address of its
  // image base.
  const auto address = [&](const char* name) -> const void* {
    const auto found = symbols.find(name);
    return found == symbols.end() ? nullptr : reinterpret_cast<const unsigned char*>(module) + found->second;
  };
  toggle_ = address(ToggleSymbol);
  linger_ = address(LingerSymbol);
  fades_ = address(FadeSymbol);
  keys_ = address(KeysSymbol);
  evaluation_ = address(EvaluationSymbol);
  global_ = address(GlobalSymbol);
  elements_ = address(ElementsSymbol);
  forms_ = address(FormsSymbol);
  reveals_ = address(RevealsSymbol);
  fileReloads_ = address(FileReloadsSymbol);
  // read() follows these pointers without testing them one by one, so a single missing record
  // fails the whole attach.
  for (const void* record :
       {toggle_, linger_, fades_, keys_, evaluation_, global_, elements_, forms_, reveals_, fileReloads_}) {
    if (record == nullptr) {
      why_ = "the symbols of Orlendi.dll lack some of its records: use the Orlendi.dll.debug of its release";
      return false;
    }
  }
  attached_ = true;
  return true;
}

}  // namespace Orlendi::Play
