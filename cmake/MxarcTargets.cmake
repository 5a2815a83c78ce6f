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

# mxarc_headers(TARGET SCOPE DIR): makes the headers of DIR (one folder of
# src/) visible to TARGET, and to whatever links it, as
# "<folder>/<file>.h", and nothing else of src/. The folder is reached
# through its own include root in the build tree, which holds a link named
# like the folder (a copy where the file system has no links): a library
# sees its own headers and those of the libraries it links, so an include
# that points up or sideways fails to compile.
function(mxarc_headers target scope dir)
  get_filename_component(folder ${dir} NAME)
  set(root ${PROJECT_BINARY_DIR}/headers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir} ${root}/${folder} SYMBOLIC COPY_ON_ERROR)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# mxarc_library(NAME SOURCES ... DEPS ...): one folder's static library,
# with the folder's headers. A folder without sources yet becomes an
# interface library.
function(mxarc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE mxarc_warnings)
    mxarc_headers(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    mxarc_headers(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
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
