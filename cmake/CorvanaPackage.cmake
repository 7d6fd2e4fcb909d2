# The Debian package that ./scripts/package.sh makes with CPack: what `cmake --install`
# puts under /usr, owned by root, the program stripped, with the libraries it needs as
# dpkg-shlibdeps finds them and the fonts users' documents ask for recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvana)
set(CPACK_PACKAGE_VENDOR "The Corvana developers")
set(CPACK_PACKAGE_CONTACT "${CORVANA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small editor for one document at a time")
# Debian's long description: lines of at most 80 characters, a blank line between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [=[Corvana is a desktop editor for one document at a time. It opens any file,
showing Rich Text Format formatted and anything else as plain text, and saves
the document as plain text.

It cuts, copies and pastes through the system clipboard, finds text with
whole-word and match-case options, gives the whole document one font, and
prints it on the default printer with one-inch margins. The status bar shows
the file's path, date and size. It keeps no settings between runs.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # corvana_VERSION-REVISION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "${CORVANA_DEBIAN_REVISION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts the setup installs so that documents written in Chinese, Japanese, Korean or
# Thai, or in the common office fonts, show with glyphs and metrics close to their own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-noto-cjk, fonts-thai-tlwg, fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Packaging builds what it needs itself (scripts/package.sh: the program and its data),
# not every test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)
