#!/bin/sh
# Compiler launcher for the module: runs the win32-threads twin of the driver CMake chose
# (i686-w64-mingw32-g++-posix becomes i686-w64-mingw32-g++-win32, same compiler, same
# version, from the same Debian package). See cmake/windows.cmake for why.
driver=$1
shift
exec "${driver%-posix}-win32" "$@"
