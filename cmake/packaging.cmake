# Installing vorn and building its Debian package.
#
#   cmake --install build --prefix /usr/local   # binary, manual page, copyright file
#   cd build && cpack -G DEB                    # vorn_<version>_<arch>.deb
#
# Both install the same tree: the binary in bin, the manual page compressed in
# share/man/man1, and the copyright file and changelog in share/doc/vorn. The package puts
# that tree under /usr; packaging/check builds it and runs lintian on it.

include(GNUInstallDirs)

# Debian wants 0755 directories whatever the umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page and the changelog are installed compressed, as Debian asks. gzip -n leaves
# the name and time stamp out, so the same source always gives the same bytes. Without gzip
# the plain files are installed: man reads either.
find_program(VORN_GZIP gzip)
set(vorn_doc_build_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
set(vorn_compressed_docs)
foreach(vorn_doc IN ITEMS vorn.1 changelog)
  if(VORN_GZIP)
    add_custom_command(
      OUTPUT ${vorn_doc_build_dir}/${vorn_doc}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${vorn_doc_build_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/doc/${vorn_doc}
              ${vorn_doc_build_dir}/${vorn_doc}
      COMMAND ${VORN_GZIP} -9nf ${vorn_doc_build_dir}/${vorn_doc}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/${vorn_doc}
      COMMENT "Compressing doc/${vorn_doc}"
      VERBATIM)
    list(APPEND vorn_compressed_docs ${vorn_doc_build_dir}/${vorn_doc}.gz)
  endif()
endforeach()

if(VORN_GZIP)
  add_custom_target(vorn_docs ALL DEPENDS ${vorn_compressed_docs})
  install(FILES ${vorn_doc_build_dir}/vorn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${vorn_doc_build_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES doc/vorn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES doc/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(VORN_PACKAGE_MAINTAINER "The vorn developers <vorn@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The vorn developers")
set(CPACK_PACKAGE_CONTACT ${VORN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copy the end, or any other part, of files or standard input")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME vorn)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VORN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis line comes from the summary above; CPack indents these lines as the control
# file's extended description needs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "vorn copies a chosen part of files, or of standard input, to standard
output, line by line: by default the last 10 lines. The start point is a
count of lines, 512-byte or 1024-byte blocks, or bytes, from the beginning
or from the end. It can write the lines in reverse order, keep following a
file as it grows, and expand wildcards and directories in its file
arguments itself. Its memory use is fixed whatever the size of the input.")

find_program(VORN_DPKG dpkg)
if(VORN_DPKG)
  execute_process(COMMAND ${VORN_DPKG} --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

include(CPack)
