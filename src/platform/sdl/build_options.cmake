# Compiler and linker settings for every target of a Linux build, the tests' and the benchmarks'
# included (the root CMakeLists.txt includes this file before it adds any folder), so that what is
# tested and measured is what the .deb ships.
#
# Hardened as Debian hardens its own packages: the flags `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on Debian 12, for amd64 and arm64 alike, written out here rather than
# asked of dpkg-buildflags at configure time, so that the release's bytes depend on this file and
# not on the environment of the build:
# - fortified C library calls (_FORTIFY_SOURCE=2; it needs the optimiser, and the sanitizers
#   check the same calls themselves, so Debug and sanitizer builds go without it);
# - the strong stack protector, and printf formats checked (a non-literal format is an error);
# - relocations read-only once the program has started, every symbol bound at start-up
#   (relro, now);
# - position-independent executables: Debian 12's compilers make them by default (dpkg-buildflags
#   adds nothing for them), and lintian's hardening-no-pie would name a program that is not one.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
if(NOT VERMICOR_SANITIZE AND NOT VERMICOR_FUZZ)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
