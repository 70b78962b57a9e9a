#include "plugin_view.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "orlendi_version.h"
#include "state/evaluation_state.h"

namespace Orlendi::Play {
namespace {

// The plugin's records by their linker names.
constexpr const char* ToggleSymbol = "_ZN7Orlendi17manualToggleStateE";
constexpr const char* LingerSymbol = "_ZN7Orlendi11lingerStateE";
constexpr const char* FadeSymbol = "_ZN7Orlendi9fadeStateE";
constexpr const char* KeysSymbol = "_ZN7Orlendi12keyPollStateE";
constexpr const char* EvaluationSymbol = "_ZN7Orlendi15evaluationStateE";
constexpr const char* GlobalSymbol = "_ZN7Orlendi14globalSettingsE";
constexpr const char* ElementsSymbol = "_ZN7Orlendi15elementSettingsE";
constexpr const char* FormsSymbol = "_ZN7Orlendi11pluginFormsE";
constexpr const char* RevealsSymbol = "_ZN7Orlendi12revealMemoryE";

std::vector<unsigned char> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <class T>
bool At(const std::vector<unsigned char>& bytes, std::size_t offset, T& value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

struct Image {
  std::vector<IMAGE_SECTION_HEADER> sections;
  std::uint32_t symbolTable = 0;
  std::uint32_t symbolCount = 0;
};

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
  const std::size_t first = peOffset + 4 + sizeof(IMAGE_FILE_HEADER) + header.SizeOfOptionalHeader;
  for (std::size_t index = 0; index < header.NumberOfSections; ++index) {
    IMAGE_SECTION_HEADER section{};
    if (!At(bytes, first + index * sizeof(section), section)) return false;
    image.sections.push_back(section);
  }
  return true;
}

// The file the DLL's .gnu_debuglink section names, or "".
std::string DebugLinkName(const std::vector<unsigned char>& bytes, const Image& image) {
  for (const IMAGE_SECTION_HEADER& section : image.sections) {
    if (std::strncmp(reinterpret_cast<const char*>(section.Name), ".gnu_deb", 8) != 0 &&
        std::strncmp(reinterpret_cast<const char*>(section.Name), "/", 1) != 0) {
      continue;
    }
    const std::size_t start = section.PointerToRawData;
    std::string name;
    for (std::size_t at = start; at < bytes.size() && at < start + section.SizeOfRawData && bytes[at] != 0;
         ++at) {
      name += static_cast<char>(bytes[at]);
    }
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".debug") == 0) return name;
  }
  return {};
}

// Every external symbol's address relative to the image base, by name.
std::map<std::string, std::uint32_t> Symbols(const std::vector<unsigned char>& bytes, const Image& image) {
  std::map<std::string, std::uint32_t> found;
  constexpr std::size_t RecordSize = 18;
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
    if (zeros == 0) {
      std::uint32_t offset = 0;
      std::memcpy(&offset, raw + 4, 4);
      for (std::size_t at = strings + offset; at < bytes.size() && bytes[at] != 0; ++at) {
        name += static_cast<char>(bytes[at]);
      }
    } else {
      name.assign(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), 8));
    }
    if (sectionNumber > 0 && static_cast<std::size_t>(sectionNumber) <= image.sections.size()) {
      found.emplace(name, image.sections[static_cast<std::size_t>(sectionNumber) - 1].VirtualAddress + value);
    }
    index += auxiliary;
  }
  return found;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The DLL's file version from its resource, "6.2.0.0", or "".
std::string FileVersion(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()) ||
      !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr) {
    return {};
  }
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS));
}

}  // namespace

bool PluginReader::attach(HMODULE module, const std::string& dllPath, const std::string& toolFolder) {
  attached_ = false;
  // Its records are read as this tool's build lays them out: only the same version's.
  if (const std::string version = FileVersion(dllPath); version != ORLENDI_FILE_VERSION_TEXT) {
    why_ = version.empty() ? "it carries no version"
                           : "it is version " + version + ", not " ORLENDI_FILE_VERSION_TEXT;
    return false;
  }
  std::vector<unsigned char> bytes = ReadWholeFile(dllPath);
  Image image;
  if (!ParseImage(bytes, image)) {
    why_ = "its file could not be read as a DLL";
    return false;
  }
  std::map<std::string, std::uint32_t> symbols = Symbols(bytes, image);
  if (symbols.count(ToggleSymbol) == 0) {
    // A shipped DLL keeps its symbols in the file its debug link names.
    const std::string link = DebugLinkName(bytes, image);
    for (const std::string& folder : {FolderOf(dllPath), toolFolder}) {
      if (link.empty()) break;
      std::vector<unsigned char> debug = ReadWholeFile(folder + link);
      Image debugImage;
      if (!ParseImage(debug, debugImage)) continue;
      symbols = Symbols(debug, debugImage);
      if (symbols.count(ToggleSymbol) != 0) break;
    }
  }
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
  for (const void* record :
       {toggle_, linger_, fades_, keys_, evaluation_, global_, elements_, forms_, reveals_}) {
    if (record == nullptr) {
      why_ = "neither it nor an Orlendi.dll.debug beside it or beside orlendi-play carries its symbols";
      return false;
    }
  }
  attached_ = true;
  return true;
}

}  // namespace Orlendi::Play
