# Warnings for our own code only; GoogleTest and system libraries don't link it.
# They are errors only with MXARC_WERROR (the scripts and CI turn it on): a new
# compiler's false positive or a packager's flags must not stop a user's build.
add_library(mxarc_warnings INTERFACE)
if(MSVC)
  target_compile_options(mxarc_warnings INTERFACE /W4 /permissive- /utf-8)
  if(MXARC_WERROR)
    target_compile_options(mxarc_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(mxarc_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(MXARC_WERROR)
    target_compile_options(mxarc_warnings INTERFACE -Werror)
  endif()
endif()

# mxarc_library(NAME SOURCES ... DEPS ...): one folder's static library. A
# folder without sources yet becomes an interface library.
function(mxarc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE mxarc_warnings)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The portable sources of the current folder: every .cc except the variants
# of other platforms.
function(mxarc_folder_sources out)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(kept)
  foreach(f IN LISTS all)
    get_filename_component(n ${f} NAME_WE)
    if(WIN32 AND n MATCHES "_(posix|curl)$")
      continue()
    endif()
    if(NOT WIN32 AND n MATCHES "_(win32|winhttp)$")
      continue()
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
