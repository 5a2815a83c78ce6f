# What an installation holds, and the packages CPack makes of it: a Debian
# package on Linux (DEB), a zip for Windows (ZIP). scripts/package.sh builds
# both into dist/, and the MSI of the zip's files (packaging/windows/).
#
#   cmake --build build --target package     # in a Release build folder

include(GNUInstallDirs)

set(MXARC_DESCRIPTION
    "Command-line client for the Ordwick compliance e-mail archive")
set(MXARC_PACKAGE_MAINTAINER "the mxarc authors <mxarc@example.org>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

# The release date in the manual page: SOURCE_DATE_EPOCH when it is set
# (scripts/package.sh sets it to the time of the last commit), so that a
# rebuild gives the same page; otherwise the day of the build.
string(TIMESTAMP MXARC_RELEASE_DATE "%Y-%m-%d" UTC)

# The link map of the program: the notices test and scripts/package.sh read
# from it which static archives and objects of the toolchain are linked in.
if(NOT MSVC)
  target_link_options(mxarc PRIVATE "LINKER:-Map=$<TARGET_FILE:mxarc>.map")
endif()

# THIRD-PARTY-NOTICES.txt of this platform's packages ("zip" for Windows: the
# zip and the MSI; "deb" otherwise): every component that
# packaging/third_party.json lists for it, with its licence text from
# packaging/licenses/. A text shared by two components is written once.
if(WIN32)
  set(mxarc_artifact zip)
  set(mxarc_artifact_name "the Windows zip and MSI")
  set(mxarc_license_file LICENSE)
else()
  set(mxarc_artifact deb)
  set(mxarc_artifact_name "the Debian package")
  set(mxarc_license_file copyright)
endif()
function(mxarc_write_notices out)
  set(list_file ${packaging_dir}/third_party.json)
  file(READ ${list_file} list)
  set(depends ${list_file})
  string(REPEAT "=" 79 rule)
  string(REPEAT "-" 79 thin_rule)
  set(summary "")
  set(details "")
  set(written_notices "")
  string(JSON count LENGTH "${list}" components)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON entry ERROR_VARIABLE absent
      GET "${list}" components ${i} artifacts ${mxarc_artifact})
    if(absent)
      continue()
    endif()
    foreach(key name version license copyright notice)
      string(JSON ${key} GET "${list}" components ${i} ${key})
    endforeach()
    string(APPEND summary "  - ${name} ${version} (${license})\n")
    string(APPEND details "\n${rule}\n${name} ${version}\n"
      "License: ${license}\n${copyright}\n\n")
    string(JSON lines LENGTH "${list}" components ${i} what)
    math(EXPR last_line "${lines} - 1")
    foreach(j RANGE ${last_line})
      string(JSON line GET "${list}" components ${i} what ${j})
      string(APPEND details "${line}\n")
    endforeach()
    list(FIND written_notices "${notice}" seen)
    if(seen EQUAL -1)
      list(APPEND written_notices "${notice}")
      list(APPEND depends ${packaging_dir}/${notice})
      file(READ ${packaging_dir}/${notice} text)
      string(APPEND details "${thin_rule}\n${text}")
    else()
      string(APPEND details "The licence texts are those of the notice above.\n")
    endif()
  endforeach()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
    CMAKE_CONFIGURE_DEPENDS ${depends})
  set(content "Third-party notices of mxarc ${PROJECT_VERSION}, ${mxarc_artifact_name}

mxarc itself is ${MXARC_COPYRIGHT}, under the MIT licence
(see ${mxarc_license_file}). These third-party components are built into it,
each under its own licence, given in full below:

${summary}${details}")
  # Written only when it changes, so that a new configure rebuilds nothing.
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT content STREQUAL old)
    file(WRITE ${out} "${content}")
  endif()
endfunction()
set(MXARC_COPYRIGHT "Copyright (c) 2026 the mxarc authors")
mxarc_write_notices(${packaging_out}/THIRD-PARTY-NOTICES.txt)

# Installed files get the usual modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # The version resource and the application manifest of mxarc.exe.
  set(MXARC_MANIFEST_FILE ${packaging_out}/mxarc.manifest)
  configure_file(${packaging_dir}/windows/mxarc.manifest.in
    ${MXARC_MANIFEST_FILE} @ONLY)
  configure_file(${packaging_dir}/windows/mxarc.rc.in
    ${packaging_out}/mxarc.rc @ONLY)
  target_sources(mxarc PRIVATE ${packaging_out}/mxarc.rc)
  # windres reads the manifest, but no dependency scan sees that.
  set_property(SOURCE ${packaging_out}/mxarc.rc TARGET_DIRECTORY mxarc
    APPEND PROPERTY OBJECT_DEPENDS ${MXARC_MANIFEST_FILE})
  if(MSVC)
    # The resource carries the manifest; the linker must not add another.
    target_link_options(mxarc PRIVATE /MANIFEST:NO)
  endif()

  install(TARGETS mxarc RUNTIME DESTINATION .)
  install(FILES README.md LICENSE ${packaging_out}/THIRD-PARTY-NOTICES.txt
    DESTINATION .)
  install(FILES ${packaging_dir}/completions/mxarc.ps1 DESTINATION .)
else()
  install(TARGETS mxarc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  configure_file(${packaging_dir}/mxarc.1.in ${packaging_out}/mxarc.1 @ONLY)
  configure_file(${packaging_dir}/debian/changelog.in
    ${packaging_out}/changelog @ONLY)
  # Compressed without a name or time stamp, so the package is reproducible.
  find_program(MXARC_GZIP gzip REQUIRED)
  foreach(name mxarc.1 changelog)
    add_custom_command(OUTPUT ${packaging_out}/${name}.gz
      COMMAND ${MXARC_GZIP} -9 -n -c ${packaging_out}/${name}
              > ${packaging_out}/${name}.gz
      DEPENDS ${packaging_out}/${name} VERBATIM)
  endforeach()
  add_custom_target(mxarc_docs ALL DEPENDS
    ${packaging_out}/mxarc.1.gz ${packaging_out}/changelog.gz)

  install(FILES ${packaging_out}/mxarc.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging_dir}/completions/mxarc.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME mxarc)
  install(FILES ${packaging_dir}/debian/copyright ${packaging_out}/changelog.gz
    ${packaging_out}/THIRD-PARTY-NOTICES.txt README.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/list.xml examples/view.xml
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME mxarc)
set(CPACK_PACKAGE_VENDOR "the mxarc authors")
set(CPACK_PACKAGE_CONTACT "${MXARC_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${MXARC_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/dist/;/\\\\.git")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME
    "mxarc-${PROJECT_VERSION}-windows-x64")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MXARC_PACKAGE_MAINTAINER}")
  # CPack puts the summary above this as the synopsis.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "mxarc lists the archived messages of a mailbox kept by the Ordwick hosted
compliance e-mail archive, with skip, limit and a total, and shows the
details of one message, optionally with its body. Each run makes one HTTPS
request with the domain's credentials and prints the answer as a table.")
  # The C library comes from the automatic scan; libcurl is opened with
  # dlopen() only when the service is asked, which the scan cannot see, and
  # it needs the system's certificate authorities.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, ca-certificates")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
