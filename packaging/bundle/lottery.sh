#!/bin/sh
# Starts the program from its own folder with the bundle's fonts and Qt plugins.
here=$(dirname "$(readlink -f "$0")")
# fontconfig reads the machine's configuration and the bundle's CJK fonts.
FONTCONFIG_FILE="$here/fonts/fonts.conf"
export FONTCONFIG_FILE
# Plugins come from the bundle alone (qt.conf): another Qt's plugins do not fit its libraries.
unset QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
# The bundle carries the X11 platform; a Wayland session runs it through XWayland.
case "${QT_QPA_PLATFORM:-xcb}" in
  wayland*) QT_QPA_PLATFORM=xcb ;;
esac
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
exec "$here/lottery" "$@"
