# Compiler settings shared by every target of the project.

function(vorn_target_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror
                                             -Wno-missing-field-initializers)
  endif()
  if(VORN_FUZZ AND NOT WIN32)
    # Coverage for libFuzzer in every library the targets reach; the targets
    # themselves add the fuzzer's main at link time.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                             -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(VORN_SANITIZE AND NOT WIN32)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# The staged copy runs alone in a temp folder: no libstdc++, libgcc or
# winpthread DLL may be needed, and no manifest is embedded.
function(vorn_static_windows_executable target)
  if(WIN32 AND NOT MSVC)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()
