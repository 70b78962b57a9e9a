// The built Orlendi.dll as a file: it must load in a game process that has
// no mingw runtime, and show the loader exactly its two exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Holds the file in its on-disk layout, so an RVA must go through the section table before it can
// index bytes_. Check Valid() before any other call: Nt(), SectionOf and Directory read the
// headers without a bounds check. A file that can't be opened leaves bytes_ empty and fails
// Valid().
class PortableExecutable {
 public:
  explicit PortableExecutable(const char* path) {
    std::ifstream file(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // Each test guards the next: e_lfanew is read only when a whole DOS header is there. The last
  // one matters because a 32-bit image has the same signature but a differently laid out optional
  // header.
  bool Valid() const {
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER)) return false;
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    return dos->e_magic == IMAGE_DOS_SIGNATURE &&
           static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) <= bytes_.size() &&
           Nt()->Signature == IMAGE_NT_SIGNATURE &&
           Nt()->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
  }

  const IMAGE_NT_HEADERS64* Nt() const { return At<IMAGE_NT_HEADERS64>(At<IMAGE_DOS_HEADER>(0)->e_lfanew); }

  const IMAGE_SECTION_HEADER* SectionOf(DWORD rva) const {
    const auto* section = IMAGE_FIRST_SECTION(Nt());
    for (WORD index = 0; index < Nt()->FileHeader.NumberOfSections; ++index, ++section) {
      // Either size can be the larger: raw data is padded to the file alignment, while a section
      // with a zero-filled tail takes more memory than file.
      const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
      if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) return section;
    }
    return nullptr;
  }

  template <class T>
  const T* AtRva(DWORD rva) const {
    const IMAGE_SECTION_HEADER* section = SectionOf(rva);
    if (section == nullptr) return nullptr;
    // A section mapped at 0x3000 with its data at file offset 0x1C00 puts RVA 0x3010 at 0x10 +
    // 0x1C00 = 0x1C10.
    const std::size_t offset = rva - section->VirtualAddress + section->PointerToRawData;
    return offset + sizeof(T) <= bytes_.size() ? At<T>(offset) : nullptr;
  }

  // A bad address becomes a marker text, which then fails the name comparison instead of handing
  // null to std::string.
  std::string TextAtRva(DWORD rva) const {
    const char* text = AtRva<char>(rva);
    return text ? std::string(text) : std::string("<bad rva>");
  }

  const IMAGE_DATA_DIRECTORY& Directory(int index) const { return Nt()->OptionalHeader.DataDirectory[index]; }

 private:
  template <class T>
  const T* At(std::size_t offset) const {
    return reinterpret_cast<const T*>(bytes_.data() + offset);
  }

  std::vector<char> bytes_;
};

// Windows matches library names without regard to case, so "KERNEL32.dll" has to equal
// "kernel32.dll". The lambda takes unsigned char because std::tolower is undefined for negative
// values other than EOF.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST(PluginImage, ImportsOnlySystemLibraries) {
  const PortableExecutable image(ORLENDI_DLL_PATH);
  ASSERT_TRUE(image.Valid()) << ORLENDI_DLL_PATH;
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(directory.VirtualAddress, 0u);
  std::set<std::string> imported;
  std::set<std::string> fromSynchronization;
  constexpr const char* Synchronization = "api-ms-win-core-synch-l1-2-0.dll";
  // The table carries no count: a descriptor whose Name is 0 ends it, and a walk that leaves the
  // file stops at the null check.
  for (DWORD rva = directory.VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* descriptor = image.AtRva<IMAGE_IMPORT_DESCRIPTOR>(rva);
    ASSERT_NE(descriptor, nullptr);
    if (descriptor->Name == 0) break;
    const std::string name = Lower(image.TextAtRva(descriptor->Name));
    imported.insert(name);
    if (name != Synchronization) continue;
    for (DWORD thunk = descriptor->OriginalFirstThunk;; thunk += sizeof(IMAGE_THUNK_DATA64)) {
      const auto* entry = image.AtRva<IMAGE_THUNK_DATA64>(thunk);
      ASSERT_NE(entry, nullptr);
      if (entry->u1.AddressOfData == 0) break;
      // An import by ordinal carries no name address, so it must be ruled out before AddressOfData
      // is used as an RVA.
      ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL64(entry->u1.Ordinal));
      // The name follows a two-byte hint.
      fromSynchronization.insert(image.TextAtRva(static_cast<DWORD>(entry->u1.AddressOfData) + 2));
    }
  }
  // No libstdc++, libgcc or libwinpthread: the game ships none of them. The
  // system's synchronization set (Windows 8 and later) gives the settings
  // reader its sleep and wake-up, and nothing else: every other wait stays
  // kernel32's.
  const std::set<std::string> allowed{"kernel32.dll", "user32.dll", "msvcrt.dll", Synchronization};
  for (const std::string& name : imported) EXPECT_TRUE(allowed.count(name)) << "imports " << name;
  EXPECT_TRUE(imported.count("kernel32.dll"));
  EXPECT_TRUE(imported.count("user32.dll"));  // the report boxes
  // Equality also proves that the library is imported at all: without it the set would be empty.
  EXPECT_EQ(fromSynchronization, (std::set<std::string>{"WaitOnAddress", "WakeByAddressSingle"}));
}

TEST(PluginImage, ExportsExactlyTheVersionRecordAndTheLoadFunction) {
  const PortableExecutable image(ORLENDI_DLL_PATH);
  ASSERT_TRUE(image.Valid()) << ORLENDI_DLL_PATH;
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto* exports = image.AtRva<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
  ASSERT_NE(exports, nullptr);
  // Nothing exported by ordinal alone.
  EXPECT_EQ(exports->NumberOfFunctions, 2u);
  ASSERT_EQ(exports->NumberOfNames, 2u);

  std::vector<std::string> names;
  std::vector<DWORD> addresses;
  for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
    const DWORD* nameRva = image.AtRva<DWORD>(exports->AddressOfNames + 4 * index);
    const WORD* ordinal = image.AtRva<WORD>(exports->AddressOfNameOrdinals + 2 * index);
    ASSERT_TRUE(nameRva && ordinal);
    // The ordinal table holds zero-based indexes into the address table, so names and addresses
    // need not be in the same order.
    const DWORD* address = image.AtRva<DWORD>(exports->AddressOfFunctions + 4 * *ordinal);
    ASSERT_NE(address, nullptr);
    names.push_back(image.TextAtRva(*nameRva));
    addresses.push_back(*address);
  }
  // Plain, undecorated names.
  ASSERT_EQ(names, (std::vector<std::string>{"KelvarPlugin_Load", "KelvarPlugin_Version"}));

  // The names were just matched in order, so index 0 is the load function and index 1 the record.
  const IMAGE_SECTION_HEADER* code = image.SectionOf(addresses[0]);
  const IMAGE_SECTION_HEADER* record = image.SectionOf(addresses[1]);
  ASSERT_TRUE(code && record);
  EXPECT_TRUE(code->Characteristics & IMAGE_SCN_MEM_EXECUTE) << "KelvarPlugin_Load is not code";
  // The record is constant data: read-only, not code.
  EXPECT_FALSE(record->Characteristics & IMAGE_SCN_MEM_WRITE);
  EXPECT_FALSE(record->Characteristics & IMAGE_SCN_MEM_EXECUTE);
  // All 604 bytes must lie inside the section: a record at 0x3020 ends at 0x327C.
  EXPECT_LE(addresses[1] + 604,
            record->VirtualAddress + std::max(record->Misc.VirtualSize, record->SizeOfRawData));
}

}  // namespace
