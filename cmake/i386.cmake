# Builds for 32-bit x86, the product's target, with the host's own compiler (g++-multilib).
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_C_FLAGS_INIT "-m32")

# Some kernels cannot run 32-bit programs. Trying the 32-bit C library, which is one, tells.
execute_process(COMMAND /lib32/libc.so.6 RESULT_VARIABLE cannot_run OUTPUT_QUIET ERROR_QUIET)
if(cannot_run)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
endif()
