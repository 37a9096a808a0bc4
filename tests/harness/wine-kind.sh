# Sourced by the harness: the kind of prefix QV_WINE_ARCH asks for (win64,
# the default, or win32) in $arch, its Wine loader in $WINE_LOADER and the
# compiler of programs for it in $WINE_CC.
# Once wine32 is installed, /usr/bin/wine prefers the 32-bit loader: each
# kind's loader is called by its path. Calls the sourcing script's die().
WINE_SERVER=/usr/lib/wine/wineserver
WINE32_LOADER=/usr/lib/wine/wine
arch=${QV_WINE_ARCH:-win64}
case $arch in
win64) WINE_LOADER=/usr/lib/wine/wine64 WINE_CC=x86_64-w64-mingw32-gcc ;;
win32) WINE_LOADER=$WINE32_LOADER WINE_CC=i686-w64-mingw32-gcc ;;
*) die "bad QV_WINE_ARCH: $arch (win64 or win32)" ;;
esac
