// Process entry of VornUninstall.exe (Windows build only).
#include <windows.h>

#include "uninstall/program.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  ::ExitProcess(static_cast<UINT>(VnUninstall::Program::Start()));
}
