# What is installed beside the program, and the Debian package made of it
# (cpack -G DEB in the build folder). Only what the program or the desktop
# reads at run time is installed: the pictures are compiled into the program.

set(TANDEMIA_MAINTAINER "Tandemia <paquetes@tandemia.example>"
    CACHE STRING "The Debian package's maintainer, Name <address>")
set(TANDEMIA_APPSTREAM_ID "example.tandemia.Tandemia")

# The package's version and its date are the top entry of the changelog
# (resources/debian/changelog.in), which a release adds: the program's
# version (the window's "v 2.50", project() above) and the release's number
# after it, 2.50.1, 2.50.2, ..., so that dpkg orders the builds and a
# repository offers the newer one.
file(STRINGS resources/debian/changelog.in tandemia_changelog)
list(GET tandemia_changelog 0 tandemia_top)
if(NOT tandemia_top MATCHES "^tandemia \\(([0-9][0-9.]*)\\) ")
  message(FATAL_ERROR "resources/debian/changelog.in does not begin with \"tandemia (VERSION) \": ${tandemia_top}")
endif()
set(TANDEMIA_PACKAGE_VERSION ${CMAKE_MATCH_1})
string(REPLACE "." "\\." tandemia_program_version "${PROJECT_VERSION}")
if(NOT TANDEMIA_PACKAGE_VERSION MATCHES "^${tandemia_program_version}\\.[1-9][0-9]*$")
  message(FATAL_ERROR "the changelog's top version ${TANDEMIA_PACKAGE_VERSION} is not the program's ${PROJECT_VERSION} followed by the release's number (${PROJECT_VERSION}.1, ${PROJECT_VERSION}.2, ...)")
endif()
# The date of the top entry: its first " -- Name <address>  Day, dd Mon yyyy ..." line.
list(FILTER tandemia_changelog INCLUDE REGEX "^ -- ")
list(GET tandemia_changelog 0 tandemia_signature)
if(NOT tandemia_signature MATCHES "  (..., ([0-9][0-9]) (...) ([0-9][0-9][0-9][0-9]) .*)$")
  message(FATAL_ERROR "the changelog's top entry has no date: ${tandemia_signature}")
endif()
set(TANDEMIA_RELEASE_DATE_RFC2822 "${CMAKE_MATCH_1}")
set(tandemia_day ${CMAKE_MATCH_2})
set(tandemia_year ${CMAKE_MATCH_4})
set(tandemia_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND tandemia_months "${CMAKE_MATCH_3}" tandemia_month)
if(tandemia_month LESS 0)
  message(FATAL_ERROR "the changelog's top entry has no month: ${tandemia_signature}")
endif()
math(EXPR tandemia_month "${tandemia_month} + 1" OUTPUT_FORMAT DECIMAL)
if(tandemia_month LESS 10)
  set(tandemia_month 0${tandemia_month})
endif()
set(TANDEMIA_RELEASE_DATE "${tandemia_year}-${tandemia_month}-${tandemia_day}")

set(tandemia_staged ${CMAKE_BINARY_DIR}/staged)
configure_file(resources/tandemia.metainfo.xml.in
               ${tandemia_staged}/${TANDEMIA_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(resources/debian/copyright.in ${tandemia_staged}/copyright @ONLY)
# Read here: a new entry configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS resources/debian/changelog.in)

# Manual pages and the changelog are installed compressed, without a time stamp.
set(tandemia_gzipped)
foreach(pair "man/tandemia.1.in;man/en/tandemia.1" "man/tandemia.es.1.in;man/es/tandemia.1"
             "debian/changelog.in;changelog")
  list(GET pair 0 source)
  list(GET pair 1 target)
  configure_file(resources/${source} ${tandemia_staged}/${target} @ONLY)
  add_custom_command(OUTPUT ${tandemia_staged}/${target}.gz
                     COMMAND gzip -9 -n -f -k ${tandemia_staged}/${target}
                     DEPENDS ${tandemia_staged}/${target} VERBATIM)
  list(APPEND tandemia_gzipped ${tandemia_staged}/${target}.gz)
endforeach()
add_custom_target(tandemia_gzipped ALL DEPENDS ${tandemia_gzipped})

install(FILES resources/manual.html DESTINATION ${CMAKE_INSTALL_DATADIR}/tandemia)
install(FILES resources/tandemia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Not enabled for anybody: a shop owner copies it to ~/.config/autostart.
install(FILES resources/tandemia-autostart.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/tandemia)
install(FILES ${tandemia_staged}/${TANDEMIA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icons/tandemia.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128 256)
  install(FILES resources/icons/${size}/tandemia.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${tandemia_staged}/man/en/tandemia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${tandemia_staged}/man/es/tandemia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1)
install(FILES ${tandemia_staged}/copyright ${tandemia_staged}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tandemia)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tandemia)
set(CPACK_PACKAGE_VERSION ${TANDEMIA_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Tandemia")
set(CPACK_PACKAGE_CONTACT "${TANDEMIA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TANDEMIA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TANDEMIA_ABOUT_SITE}")
# The libraries the program links come from dpkg-shlibdeps; these are what
# it loads or uses by name: the window-system plugin, the GStreamer elements
# for .wav, .mp3, .mid and .wma and the PulseAudio sink, the MIDI sound font,
# the fonts of the windows and Qt's Spanish texts, and libebur128, which
# measures the files' loudness.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(TANDEMIA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT TANDEMIA_DPKG_SHLIBDEPS)
  message(WARNING "dpkg-shlibdeps (Debian package dpkg-dev) is missing: a package made now would not name the libraries the program links")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-pulseaudio, timgm6mb-soundfont, libebur128-1, fonts-liberation2, fonts-dejavu-core, qt6-translations-l10n")
# What it uses when present: the desktop's opener for the help page and the
# links, and a sound server (PulseAudio, or PipeWire's stand-in for it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse")
# What keeps a chain's central folder in step between the head office and
# the shops; the player never configures it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "syncthing")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "background music with spoken announcements for shops")
# The synopsis is the summary above; this is the extended description.
set(CPACK_PACKAGE_DESCRIPTION "Tandemia plays background music in a shop, a bar or any other venue and
interleaves it with the venue's own recorded announcements: after every N
tracks it plays a break of M announcements taken in turn from their list.
Tracks play in list order or at random without repeats; a strip shows the
title, artist, album and year of the track that plays. Tracks may be WAV,
MP3, MIDI and WMA files. The interface and the help page are in Spanish.

Tandemia pone música de fondo en su tienda, bar o local y la intercala con
sus propias locuciones grabadas: cada N temas hace un corte de M locuciones
tomadas por turno de su lista. Los temas suenan en el orden de la lista o al
azar sin repetir; una banda muestra el título, el intérprete, el álbum y el
año del tema que suena. Los temas pueden ser archivos WAV, MP3, MIDI y WMA.")
include(CPack)
