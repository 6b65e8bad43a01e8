// Views of this machine (the dry run's build): the in-memory Windows starts
// empty and reads the machine on first touch (files.cpp, registry.cpp);
// nothing is set aside, since nothing of the machine is ever changed.
#include <utility>

#include "platform/view/machine.h"

namespace platform::view {

namespace {

// What a call that fills a buffer gives, asked again with a buffer of the
// size it says it needs (for GetModuleFileNameW: until the path fits).
template <typename Fill>
std::u16string Filled(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD n = fill(text.data(), static_cast<::DWORD>(text.size()));
    if (n == 0) return {};
    if (n < text.size()) {
      text.resize(n);
      return U(text.c_str());
    }
    text.resize(n + text.size());
  }
}

}  // namespace

}  // namespace platform::view

namespace platform::fake {

ScopedView::ScopedView() {
  World world;
  world.drives->directory = true;
  world.drives->attributes = kFileAttributeDirectory;
  world.drives->origin = Origin{};
  world.hklm.origin = KeyOrigin{.machine = true};
  world.hkcu.origin = KeyOrigin{};
  world.commandLine = view::U(::GetCommandLineW());
  world.modulePath = view::Filled(
      [](wchar_t* buffer, ::DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
  world.tempPath =
      view::Filled([](wchar_t* buffer, ::DWORD size) { return ::GetTempPathW(size, buffer); });
  world.systemDirectory = view::Filled([](wchar_t* buffer, ::DWORD size) {
    return static_cast<::DWORD>(::GetSystemDirectoryW(buffer, size));
  });
  world.clock = 0;
  world.standardUser = true;
  TheWorld() = std::move(world);
  view::BeginRights();
}

ScopedView::~ScopedView() {
  view::EndRights();
  Reset();
}

}  // namespace platform::fake
