// Message boxes and the broadcast of the in-memory Windows: recorded, and
// answered from the queue of scripted answers.
#include "platform/fake/world.h"

namespace platform::fake {

namespace {

int Answer(UINT style) {
  World& w = TheWorld();
  if (!w.answers.empty()) {
    const int answer = w.answers.front();
    w.answers.pop_front();
    return answer;
  }
  return (style & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

}  // namespace
}  // namespace platform::fake

namespace platform {

using namespace fake;  // NOLINT(google-build-using-namespace): the fake's own internals

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  // The bytes are read in the ANSI code page, as Windows reads them.
  const std::string shown = Narrow(FromAnsi(text));
  if (auto code = Enter(Op::MessageBoxA, shown)) {
    TheWorld().lastError = *code;
    return 0;
  }
  TheWorld().boxes.push_back({false, owner, shown, Narrow(FromAnsi(caption)), type});
  return Answer(type);
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  if (auto code = Enter(Op::MessageBoxW, Narrow(text))) {
    TheWorld().lastError = *code;
    return 0;
  }
  TheWorld().boxes.push_back({true, owner, text == nullptr ? "" : Narrow(text),
                              caption == nullptr ? "" : Narrow(caption), type});
  return Answer(type);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result) {
  const auto* text = reinterpret_cast<const char16_t*>(lParam);
  if (auto code = Enter(Op::SendMessageTimeoutW, Narrow(text))) {
    TheWorld().lastError = *code;
    return 0;
  }
  TheWorld().broadcasts.push_back({window, message, wParam,
                                   text == nullptr ? std::u16string() : std::u16string(text), flags,
                                   timeout, result != nullptr});
  if (result != nullptr) *result = 0;
  return 1;
}

}  // namespace platform
