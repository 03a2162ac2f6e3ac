# Debian's hardening for release builds: the set Debian's newest dpkg gives
# (bookworm's dpkg-buildflags lacks stack-clash and cf-protection), joined by
# whatever the installed dpkg-buildflags adds with every feature on.
set(hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -Wformat
    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|i.86|AMD64")
  list(APPEND hardening_compile -fcf-protection)
endif()
set(hardening_link -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # Only the hardening: optimisation and debug information stay the build type's.
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-Wl,-z,")
        list(APPEND hardening_link ${flag})
      elseif(flag MATCHES "^-(D_FORTIFY_SOURCE|fstack-protector|fstack-clash|fcf-protection|Wformat|Werror=format|mbranch-protection)")
        list(APPEND hardening_compile ${flag})
      endif()
    endforeach()
  endforeach()
endif()

list(REMOVE_DUPLICATES hardening_compile)
list(REMOVE_DUPLICATES hardening_link)
add_compile_options(${hardening_compile})
add_link_options(${hardening_link})
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
