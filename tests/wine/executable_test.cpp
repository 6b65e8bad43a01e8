// The built VornUninstall.exe as a file: machine, subsystem, imports,
// resources. Read back through Windows itself, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

namespace {

// Each test starts with the file's path in path_ and its contents in bytes_. The header and import
// tests walk the raw bytes through At, Headers and FileOffset; the resource tests hand path_ to
// Windows instead. A failed ASSERT in SetUp makes gtest skip the test body.
class ExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = vorn_test::UninstallerPath();
    ASSERT_FALSE(path_.empty()) << "VORN_UNINSTALL_EXE is not set";
    auto bytes = vorn_test::ReadFileText(path_);
    ASSERT_TRUE(bytes.has_value()) << "cannot read the executable";
    bytes_.assign(bytes->begin(), bytes->end());
    ASSERT_GT(bytes_.size(), 1024u);
  }

  // Gives null when a T at this offset would run past the end; one that ends exactly at the last
  // byte still fits. The pointer leads into bytes_, so it is valid only while that vector is left
  // unchanged.
  template <typename T>
  const T* At(std::size_t offset) const {
    if (offset + sizeof(T) > bytes_.size()) return nullptr;
    return reinterpret_cast<const T*>(bytes_.data() + offset);
  }

  // Follows e_lfanew in the DOS header to the NT headers. Null means one of the two does not fit
  // in the file; no signature is checked here.
  const IMAGE_NT_HEADERS64* Headers() const {
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    return dos == nullptr ? nullptr : At<IMAGE_NT_HEADERS64>(dos->e_lfanew);
  }

  // Turns a relative virtual address into a file offset. With a section at 0x1000 whose raw data
  // starts at 0x400, rva 0x1234 gives 0x634. An address in no section gives 0. Headers() must not
  // be null, which the caller checks first.
  std::size_t FileOffset(DWORD rva) const {
    const auto* nt = Headers();
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const auto& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return 0;
  }

  std::wstring path_;
  std::vector<char> bytes_;
};

TEST_F(ExecutableTest, IsA64BitGuiProgram) {
  const auto* nt = Headers();
  ASSERT_NE(nt, nullptr);
  EXPECT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
  // Machine and Magic lie at the same offsets in 32-bit headers, so a 32-bit build fails here
  // rather than being misread.
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST_F(ExecutableTest, ImportsOnlySystemDlls) {
  const auto* nt = Headers();
  ASSERT_NE(nt, nullptr);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(dir.VirtualAddress, 0u);
  std::set<std::string> dlls;
  // The table carries no count: a descriptor with Name 0 ends it. If none comes before the end of
  // the file, At returns null and the test fails.
  for (std::size_t at = FileOffset(dir.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* desc = At<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(desc, nullptr);
    if (desc->Name == 0) break;
    std::string name(bytes_.data() + FileOffset(desc->Name));
    // Import names may be in mixed case, as in KERNEL32.dll, while the allowed list is lower case.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    dlls.insert(name);
  }
  const std::set<std::string> system = {"kernel32.dll", "user32.dll",  "shell32.dll",
                                        "advapi32.dll", "msvcrt.dll",  "ntdll.dll",
                                        "version.dll",  "ucrtbase.dll"};
  for (const auto& dll : dlls) {
    const bool allowed = system.count(dll) != 0 || dll.rfind("api-ms-win-", 0) == 0;
    EXPECT_TRUE(allowed) << "imports " << dll;
  }
  // An empty set would pass the loop above; this shows that the walk did read names.
  EXPECT_TRUE(dlls.count("kernel32.dll"));
}

TEST_F(ExecutableTest, HasNoManifest) {
  HMODULE image = ::LoadLibraryExW(path_.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  int manifests = 0;
  ::EnumResourceNamesW(
      image, MAKEINTRESOURCEW(24),
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
        // The callback captures nothing, so that it converts to a plain function pointer; the
        // counter travels in the LONG_PTR argument.
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&manifests));
  ::FreeLibrary(image);
  EXPECT_EQ(manifests, 0);
}

TEST_F(ExecutableTest, IconHasFiveSizesAt32Bits) {
  HMODULE image = ::LoadLibraryExW(path_.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  HRSRC group = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr);
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(image, group)));
  ASSERT_NE(data, nullptr);
#pragma pack(push, 2)
  // Packed to 2, an entry takes 4 + 4 + 4 + 2 = 14 bytes. Default alignment would pad it to 16,
  // and the entries after the first would be read from the wrong place.
  struct GroupEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  const WORD count = *reinterpret_cast<const WORD*>(data + 4);
  ASSERT_EQ(count, 5);
  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    const auto* entry = reinterpret_cast<const GroupEntry*>(data + 6 + i * sizeof(GroupEntry));
    // The width is a single byte, so 256 is stored as 0.
    sizes.insert(entry->width == 0 ? 256 : entry->width);
    EXPECT_EQ(entry->width, entry->height);
    EXPECT_EQ(entry->bitCount, 32);
    EXPECT_NE(::FindResourceW(image, MAKEINTRESOURCEW(entry->id), MAKEINTRESOURCEW(3)), nullptr);
  }
  ::FreeLibrary(image);
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128}));
}

TEST_F(ExecutableTest, VersionResource) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  // The pointers VerQueryValueW hands out below lead into this buffer, so it has to outlive them.
  std::vector<BYTE> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  // The length counts bytes here: one language and code page pair is two WORDs, 4 bytes.
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);  // US English

  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Case kCases[] = {
      {L"FileDescription", L"Vorn Uninstall"},
      {L"InternalName", L"VornUninstall"},
      {L"OriginalFilename", L"VornUninstall.exe"},
      {L"FileVersion", L"0.0.0.0"},
      {L"ProductVersion", L"0.0.0.0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The string table is named by language and code page in hex, 0409 and 04B0.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + c.name;
    wchar_t* value = nullptr;
    const bool found =
        ::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
    EXPECT_TRUE(found);
    if (!found) continue;
    EXPECT_EQ(std::wstring(value), c.value);
  }
}

}  // namespace
