# `cpack -G DEB` in a build folder: a Debian package of what `cmake --install`
# puts in place (the two programs, the desktop entry, icons, AppStream data,
# manuals and translation), its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME vellinor)
set(CPACK_PACKAGE_VENDOR "The Vellinor developers")
set(CPACK_PACKAGE_CONTACT "The Vellinor developers <vellinor@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mark photographs with a copyright line, a logo and a frame")
set(CPACK_PACKAGE_DESCRIPTION "Vellinor puts an italic copyright line with a soft shadow on \
photographs, sized for any picture, in any of nine places, turned, translucent, tiled or with a \
logo, and saves the picture as JPEG, PNG, TIFF, GIF, BMP, PCX or JPEG 2000. vellinor-cli does \
the same for whole folders from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/vellinor/vellinor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# "Times New Roman" is drawn with Liberation Serif.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
include(CPack)
