// The installation both Wine benchmarks lay out on real files: n files, 50
// to a folder, folders of 20 below ten top folders, each folder listed
// before its contents, as an installer writes its list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vorn_bench {

struct ListedItem {
  std::wstring line;  // relative to the installation folder
  bool folder;
};

// Makes the folders and files below root (which exists) and returns the
// lines of its list in file order; extraLines end the list as they are.
inline std::vector<ListedItem> LayOutSampleTree(const std::wstring& root, int n,
                                                const std::string& extraLines = {}) {
  std::vector<ListedItem> items;
  for (int i = 0; i < n; ++i) {
    const std::wstring top = L"t" + std::to_wstring(i / 1000);
    const std::wstring mid = top + L"\\m" + std::to_wstring(i / 50);
    if (i % 1000 == 0) {
      ::CreateDirectoryW((root + L"\\" + top).c_str(), nullptr);
      items.push_back({top + L"\\", true});
    }
    if (i % 50 == 0) {
      ::CreateDirectoryW((root + L"\\" + mid).c_str(), nullptr);
      items.push_back({mid + L"\\", true});
    }
    const std::wstring file = mid + L"\\f" + std::to_wstring(i) + L".dat";
    HANDLE h = ::CreateFileW((root + L"\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(h, "installed", 9, &written, nullptr);
    ::CloseHandle(h);
    items.push_back({file, false});
  }
  // The names are ASCII: their UTF-8 is their bytes.
  std::string list;
  for (const ListedItem& item : items)
    list += std::string(item.line.begin(), item.line.end()) + "\r\n";
  list += extraLines;
  HANDLE h = ::CreateFileW((root + L"\\install.lst").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(h, list.data(), static_cast<DWORD>(list.size()), &written, nullptr);
  ::CloseHandle(h);
  return items;
}

}  // namespace vorn_bench
