# Installing and packaging: `cmake --install` puts the program in bin/, its content in
# share/ridgeback/, and the desktop entry, icons, AppStream metainfo and manual page where a
# desktop finds them; scripts/package makes a .deb of the same with CPack.
include(GNUInstallDirs)

install(TARGETS ridgeback RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ridgeback)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ridgeback.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/io.github.ridgeback.Ridgeback.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page, from the program's own --help text.
set(man ${CMAKE_BINARY_DIR}/ridgeback.6)
add_custom_command(OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:ridgeback> -DOUT=${man} -DSECTION=6
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMAND gzip -9nf ${man}
    DEPENDS ridgeback ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "manual page ridgeback.6")
add_custom_target(manpage ALL DEPENDS ${man}.gz)
install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The icon, drawn by the UI layer from the game's own UI art (needs the desktop program).
if(TARGET ridgeback_icon)
    set(icons ${CMAKE_BINARY_DIR}/icons)
    set(icon_sizes 32 48 64 128 256)
    set(icon_files)
    foreach(s ${icon_sizes})
        list(APPEND icon_files ${icons}/${s}x${s}/ridgeback.png)
    endforeach()
    add_custom_command(OUTPUT ${icon_files}
        COMMAND ridgeback_icon ${icons} ${icon_sizes}
        DEPENDS ridgeback_icon
        COMMENT "icons ${icon_sizes}")
    add_custom_target(icons ALL DEPENDS ${icon_files})
    foreach(s ${icon_sizes})
        install(FILES ${icons}/${s}x${s}/ridgeback.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${s}x${s}/apps)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME ridgeback)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ridgeback developers")
set(CPACK_PACKAGE_CONTACT "Ridgeback developers <ridgeback@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-player first-person shooter campaign")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links, found by dpkg-shlibdeps, and what it opens at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri | libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, xdg-utils")
include(CPack)
