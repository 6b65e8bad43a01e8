// Linked into the GUI programs of the MinGW build in place of libstdc++'s
// verbose terminate handler, which prints the exception's demangled type to
// standard error before it aborts. A GUI program has no standard error, and
// the demangler with the printf it uses would be a fifth of the executable.
// The program ends as it would have: through abort().
#include <cstdlib>

#if defined(__GLIBCXX__) && defined(_WIN32)
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
#endif
