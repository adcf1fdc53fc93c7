#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, Bullet, SQLite, Dear ImGui) for
# WebAssembly from Debian's own source packages, at the versions the native build uses
# (the installed -dev packages'). Nothing is fetched from anywhere but Debian's archive.
# The results are cached by compiler and source versions, outside the repository, so
# later runs and CI reuse them:
#   ${TC_WEB_CACHE:-~/.cache/transport-cadet/web}/emcc-VERSION/NAME-VERSION/{include,lib}
# Prints the prefix of the cache (one folder per library below it) on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
JOBS="${JOBS:-4}"

emver="$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
CACHE="${TC_WEB_CACHE:-$HOME/.cache/transport-cadet/web}/emcc-$emver"
mkdir -p "$CACHE"

# The source package and version behind an installed -dev package.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }

# fetch SRC=VERSION WORKDIR: unpacks the (patched) Debian source into WORKDIR/src.
fetch() {
  local source_pkg="$1" work="$2"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq --only-source "$source_pkg" >/dev/null)
  local dir
  dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
  mv "$dir" "$work/src"
}

# build NAME DEVPKG FUNCTION: runs FUNCTION in a fresh work folder unless cached.
build() {
  local name="$1" dev="$2" fn="$3" source_pkg version out
  source_pkg="$(source_of "$dev")"
  version="${source_pkg#*=}"
  out="$CACHE/$name-${version//[^A-Za-z0-9.+-]/_}"
  if [ -e "$out/.done" ]; then return; fi
  echo "web-libs: building $name $version for the web" >&2
  local work
  work="$(mktemp -d "$CACHE/.work-$name-XXXX")"
  fetch "$source_pkg" "$work"
  rm -rf "$out" && mkdir -p "$out/include" "$out/lib"
  (cd "$work/src" && "$fn" "$out") >"$work/build.log" 2>&1 || {
    tail -40 "$work/build.log" >&2
    echo "web-libs: $name failed (log: $work/build.log)" >&2
    exit 1
  }
  touch "$out/.done"
  rm -rf "$work"
}

build_sdl2() {
  emcmake cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache
  cmake --build build -j "$JOBS"
  cmake --install build
}

build_bullet() {
  # The three core libraries the engine links, single precision as Debian's.
  emcmake cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  cmake --build build -j "$JOBS" --target LinearMath BulletCollision BulletDynamics
  mkdir -p "$1/include/bullet"
  (cd src && find . -name '*.h' -exec cp --parents {} "$1/include/bullet/" \;)
  find build -name 'lib*.a' -exec cp {} "$1/lib/" \;
}

build_sqlite() {
  # The single-file amalgamation is generated with tclsh, then compiled for the web.
  mkdir -p bld && cd bld
  ../configure --disable-tcl >/dev/null
  make sqlite3.c sqlite3.h >/dev/null
  emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0
  emar rcs "$1/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$1/include/" 2>/dev/null || cp sqlite3.h "$1/include/"
}

build_imgui() {
  # The core and the two backends the engine uses (SDL2 and OpenGL ES 3 / WebGL 2).
  local sdl
  sdl="$(ls -d "$CACHE"/sdl2-*/include/SDL2 | head -1)"
  local objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp backends/imgui_impl_sdl.cpp \
           backends/imgui_impl_opengl3.cpp; do
    local o="$(basename "${f%.cpp}").o"
    ccache em++ -O2 -std=c++17 -c "$f" -o "$o" -I. -I"$sdl" -DIMGUI_IMPL_OPENGL_ES3
    objs+=("$o")
  done
  emar rcs "$1/lib/libimgui.a" "${objs[@]}"
  mkdir -p "$1/include/imgui/backends"
  cp imgui.h imconfig.h imgui_internal.h imstb_*.h "$1/include/imgui/"
  cp backends/imgui_impl_sdl.h backends/imgui_impl_opengl3.h backends/imgui_impl_opengl3_loader.h \
     "$1/include/imgui/backends/"
}

build sdl2 libsdl2-dev build_sdl2
build bullet libbullet-dev build_bullet
build sqlite libsqlite3-dev build_sqlite
build imgui libimgui-dev build_imgui
echo "$CACHE"
