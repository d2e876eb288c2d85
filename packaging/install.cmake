# Installing and packaging: both programs, a systemd user unit, an example of its environment file
# and the script that creates that file. `cmake --install build --prefix DIR` (or `make install
# PREFIX=DIR`) installs; `cpack` (`make package`) builds a Debian package whose dependencies
# dpkg-shlibdeps computes.
include(GNUInstallDirs)

install(TARGETS quillmere-mcp quillmere-mcp-stdio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# share/systemd/user under /usr, /usr/local and ~/.local is on the user manager's search path.
set(QUILLMERE_SYSTEMD_USER_DIR "${CMAKE_INSTALL_DATADIR}/systemd/user" CACHE STRING
    "Where the systemd user unit is installed, relative to the prefix")
# The unit and the script preparing a user's files name installed paths, which are known only at
# install time (cmake --install --prefix can change them), so they are written then, each
# destination in a folder of its own: installs to different prefixes may run side by side.
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(datadir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  set(libexecdir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}\")
  string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(written \"${CMAKE_BINARY_DIR}/packaging/\${destination}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/quillmere-mcp.service.in\" \"\${written}/quillmere-mcp.service\" @ONLY)
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/prepare-user-files.in\" \"\${written}/prepare-user-files\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QUILLMERE_SYSTEMD_USER_DIR}\" TYPE FILE
       FILES \"\${written}/quillmere-mcp.service\")
  file(INSTALL DESTINATION \"\${libexecdir}/quillmere\" TYPE PROGRAM FILES \"\${written}/prepare-user-files\")
")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/env.example DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmere)

# The installing user gets an env file with a random key, and the state directory. A staged
# install (DESTDIR, the package) and one run through sudo belong to no user: there the unit's
# first start does it.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND \"\$ENV{SUDO_USER}\" STREQUAL \"\")
    execute_process(COMMAND \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/quillmere/prepare-user-files\"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"The settings file or the state directory could not be created\")
    endif()
  else()
    message(STATUS \"No settings file created: the service creates ~/.config/quillmere/env, with a random key, at its first start\")
  endif()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Read-only MCP server for one Basecamp account")
set(CPACK_PACKAGE_DESCRIPTION "Quillmere reads one Basecamp account's projects, to-dos, messages and activity for MCP clients over HTTP on 127.0.0.1, and never writes to Basecamp. Includes quillmere-mcp-stdio for hosts that start servers as programs, and a systemd user unit.")
set(CPACK_PACKAGE_CONTACT "Quillmere maintainers <quillmere-support@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees which libcurl functions are called, not which options are used.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${QUILLMERE_MIN_CURL_VERSION})")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
