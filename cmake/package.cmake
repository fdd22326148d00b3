# SPDX-License-Identifier: GPL-3.0-or-later
# The portable Kilnmark folder: `cmake --install` lays it out, CPack packs it
# as kilnmark-<version>-Linux-<arch>.tar.gz, which unpacks into one folder.
# Included after every program target is defined.

# A folder the user owns, never /usr/local: Kilnmark writes beside itself.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "${CMAKE_BINARY_DIR}/Kilnmark" CACHE PATH "Where cmake --install lays out the Kilnmark folder" FORCE)
endif()

install(TARGETS kilnmark kilnmark-open kilnmark-leakview RUNTIME DESTINATION .)
if(TARGET kilnmark-batch)
  install(TARGETS kilnmark-batch RUNTIME DESTINATION .)
endif()
install(PROGRAMS res/desktop/kilnmark-desktop DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)

# What kilnmark-desktop puts into the user's desktop; the menu entry gets the
# folder's own path when it is installed.
install(FILES res/desktop/kilnmark.desktop DESTINATION share/applications)
install(FILES res/desktop/io.github.kilnmark.Kilnmark.metainfo.xml DESTINATION share/metainfo)
install(FILES res/desktop/kilnmark-mime.xml DESTINATION share/mime/packages RENAME kilnmark.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES res/mainwindow/kilnmark${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME kilnmark.png)
endforeach()
install(FILES res/mainwindow/kilnmark.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR TGZ)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME kilnmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_FILE_NAME kilnmark-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The user's copy carries no debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
