# The Debian package of the installed programs and data: cpack -G DEB in a
# build folder (scripts/package.sh).
set(CPACK_PACKAGE_NAME zelvora)
set(CPACK_PACKAGE_VENDOR "Zelvora")
set(CPACK_PACKAGE_CONTACT "Zelvora developers <zelvora@zelvora.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zelvora.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ringtone maker: cut, join and record songs into ringtones")
# Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Zelvora opens a music file (MP3, WMA, WAV and whatever else FFmpeg reads),"
    "marks a segment to the millisecond, adds effects (volume, tempo without"
    "pitch change, fades, ten-band equalizer) and writes it as an MP3 or as an"
    "iPhone ringtone (.m4r). It also joins songs with cross-fades and records"
    "from the microphone or from what the computer plays. zelvora-cli does the"
    "same from a terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# dpkg-shlibdeps sees only linked libraries. The engine opens FFmpeg, SDL2 and
# libpulse with dlopen by soname (src/engine/libraries/); Debian names their
# packages after the soname's major version, which the headers built against
# give.
set(ZV_RUNTIME_LIBRARIES)
foreach(library libavformat libavcodec libswresample libavutil)
    string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${library}_VERSION}")
    if(NOT major)
        message(FATAL_ERROR "No version of ${library} from pkg-config")
    endif()
    list(APPEND ZV_RUNTIME_LIBRARIES ${library}${major})
endforeach()
list(APPEND ZV_RUNTIME_LIBRARIES libsdl2-2.0-0 libpulse0)
# The loudness meter; linked, but named here as well so that the package
# states it without dpkg-shlibdeps.
list(APPEND ZV_RUNTIME_LIBRARIES libebur128-1)
# Qt draws the window's icon, an SVG of the icon theme, with its SVG plugin.
list(APPEND ZV_RUNTIME_LIBRARIES libqt6svg6)
# The encoders run as programs; the windows' Chinese text needs a CJK font,
# and Qt's own buttons and dialogs its Chinese translations.
list(APPEND ZV_RUNTIME_LIBRARIES lame ffmpeg fonts-wqy-microhei qt6-translations-l10n)
list(JOIN ZV_RUNTIME_LIBRARIES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Recording prefers a sound server; without one it falls back to ALSA.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")

include(CPack)
