// Install lists with one mistake of every kind, shared by the checker's
// tests: what each format reports of them must agree.
#pragma once

#include <string>

namespace VnLint {

// One mistake of every kind the first checker knew, as the README shows it.
inline const std::string kMistakes = std::string(
                                         "bin\\vorn.exe\r\n"
                                         "bin\\\r\n"
                                         "lib\\core") +
                                     '\0' +
                                     ".dll\r\n"
                                     "lib\\tab\there.dll\r\n"
                                     "lib\\caf\xE9.dll\r\n"
                                     "hkcu:Software\\Vorn\r\n"
                                     "HKEY_CURRENT_USER\\Software\\Vorn\r\n"
                                     "HKCU\\Software\\Vorn\r\n"
                                     "USERPATH:C:\\Vorn\\bin;C:\\Vorn\\lib\r\n"
                                     "PATH:\r\n"
                                     "USERENV:\r\n"
                                     "HKCU:\r\n"
                                     "C:\\\r\n"
                                     ".\\\r\n"
                                     "C:\\Shared\\vorn.dll\r\n"
                                     "..\\Vorn Shared\\x.dll\r\n"
                                     "\\Shared\\y.dll\r\n"
                                     "HKCU:Software\\Vorn\\Tools\\Sub\r\n"
                                     "HKCU:Software\\Vorn\\Tools\r\n"
                                     "BIN\\Vorn.exe\r\n"
                                     "doc\\readme.txt.\r\n"
                                     "share\\con.txt\r\n"
                                     "HKCU:Software\r\n"
                                     "HKLM:Software\\Vorn\r\n"
                                     "__user/USERENV:VORN_HOME\r\n"
                                     "ENV:VORN_HOME=C:\\Vorn\r\n"
                                     "C:/Shared/folder/\r\n";

// The mistakes found since, one each: the whole Path, the list itself, a
// line ending in a NUL, a line longer than Windows takes (each followed by a
// line that is right).
inline const std::string kLaterMistakes = std::string(
                                              "ENV:Path\r\nUSERPATH:C:\\Vorn\\bin\r\n"
                                              "install.lst\r\nbin\\\r\n"
                                              "bin\\vorn.dll") +
                                          '\0' + "\r\nlib\\vorn.dll\r\n" + std::string(32768, 'a') +
                                          "\r\nbin\\a.dll\r\n";

}  // namespace VnLint
