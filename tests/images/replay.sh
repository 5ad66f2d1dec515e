#!/bin/sh
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
# An image builder's build of the project, replayed: the CMake invocation,
# toolchain file, flags and staging install of Yocto's cmake class or of
# Buildroot's cmake-package, with the project's own options read from the
# recipe (EXTRA_OECMAKE) or the package's .mk file (LIBLIGHTSENSOR_CONF_OPTS),
# on a bare sysroot with only the cross toolchain and the build tools in
# reach. Then what the builders' checks reject: installed files no package
# claims (Yocto), programs built and not installed, the caller's flags
# missing from a compile or a link, stripped files, build or source paths in
# any file, the library's hardening; a library needed by a path rather than
# by its name, a library search path or a file not bound at load
# (loading.sh); 32-bit time or offsets in the staged programs; Yocto's
# file-rdeps on the library's packages and on those of a recipe built on it
# (meta-lightsensor-consumer beside this script); the staged tool started
# from / under the emulator on the staged root; and hosts built against
# the staged sysroot through pkg-config and through the CMake package, run
# under the emulator.
# Usage: replay.sh yocto|buildroot|buildroot-library SOURCE_DIR WORK_DIR BARE_SYSROOT
#          TRIPLET EMULATOR...
#   TRIPLET names the cross toolchain's programs (arm-linux-gnueabihf).
#   EMULATOR is the qemu-arm command line of the cross build; the staged
#   tool runs under its program with the staged root as -L.
set -eu
how=$1 source_dir=$2 work=$3 bare=$4 triplet=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
# What OE runs on every package's files for their dependencies (rpm-native's).
rpmdeps=/usr/lib/rpm/rpmdeps
br_tree=$source_dir/image-builders/buildroot
br_mk=$br_tree/package/liblightsensor/liblightsensor.mk

fail() { echo "replay ($how): $*" >&2; exit 1; }

# The recipe, named after the version it builds (its PV), and the version
# the .mk file gives.
recipe=$(find "$source_dir/image-builders/meta-lightsensor/recipes-devices/liblightsensor" -name 'liblightsensor_*.bb')
[ "$(echo "$recipe" | grep -c .)" -eq 1 ] || fail "not exactly one recipe: $recipe"
pv=${recipe##*/liblightsensor_}
pv=${pv%.bb}
br_version=$(sed -n 's/^LIBLIGHTSENSOR_VERSION = //p' "$br_mk")
[ -n "$br_version" ] || fail "no LIBLIGHTSENSOR_VERSION in $br_mk"

# The value of a recipe variable: its = and += assignments, continued lines
# joined, in order.
bb_value() {
  awk -v name="$2" '
    { line = line $0 }
    /\\$/ { sub(/\\$/, "", line); next }
    {
      if (substr(line, 1, length(name)) == name) {
        rest = substr(line, length(name) + 1)
        if (match(rest, /^[ \t]*\+?=[ \t]*"/)) {
          value = substr(rest, RLENGTH + 1)
          sub(/"[ \t]*$/, "", value)
          out = out " " value
        }
      }
      line = ""
    }
    END { print out }' "$1"
}

# The body of a recipe's shell function NAME, "NAME() {" to "}".
bb_shell_function() {
  awk -v name="$2" '$0 == name "() {" { inside = 1; next } inside && /^}/ { exit } inside' "$1"
}

# A recipe's texts with its PN and OE's standard directories filled in.
oe_expand() {
  # shellcheck disable=SC2016 # the recipe's ${...} texts, literally
  expanded=$(printf '%s\n' "$1" | sed \
    -e "s|\${PN}|$pn|g" -e 's|${bindir}|/usr/bin|g' -e 's|${sbindir}|/usr/sbin|g' \
    -e 's|${libdir}|/usr/lib|g' -e 's|${libexecdir}|/usr/libexec|g' \
    -e 's|${includedir}|/usr/include|g' -e 's|${mandir}|/usr/share/man|g' \
    -e 's|${docdir}|/usr/share/doc|g' -e 's|${datadir}|/usr/share|g' \
    -e 's|${sysconfdir}|/etc|g' -e 's|${localstatedir}|/var|g')
  # shellcheck disable=SC2016 # a recipe's ${, literally
  case $expanded in *'${'*) fail "the recipe uses a directory this replay does not know: $expanded" ;; esac
  printf '%s\n' "$expanded"
}

# LIBLIGHTSENSOR_CONF_OPTS as make reads the .mk file, with the tools
# option set or not (cmake-package itself is not needed to read it).
br_conf_opts() {
  # shellcheck disable=SC2016 # make's $(...), literally
  printf 'include %s\nprint-conf-opts:\n\t@echo $(LIBLIGHTSENSOR_CONF_OPTS)\n' "$br_mk" >"$work/conf-opts.mk"
  make -s -f "$work/conf-opts.mk" print-conf-opts BR2_EXTERNAL_LIGHTSENSOR_PATH="$br_tree" "$@"
}

# The build machine's programs a builder provides, under the names its
# toolchain uses, and nothing else: no qemu, no dpkg-architecture.
provide_tools() {
  bin=$1 prefix=$2
  mkdir -p "$bin"
  for program in cmake ninja make pkg-config gzip; do
    ln -s "$(command -v "$program")" "$bin/$program"
  done
  for tool in "$(dirname "$(command -v "$triplet-gcc")")/$triplet"-*; do
    ln -s "$tool" "$bin/$prefix-${tool##*/"$triplet"-}"
  done
}

# The toolchain's own default target flags, as both builders set them.
arch_flags="-march=armv7-a+fp -mfloat-abi=hard"

replay_yocto() {
  # OE's layout: sources in S, build in B, a target and a native sysroot,
  # the image's flags with its debug prefix maps; cmake.bbclass's toolchain
  # file and options, Ninja.
  native=$work/recipe-sysroot-native
  build=$work/build
  provide_tools "$native/usr/bin" "$triplet"
  debug_dir=/usr/src/debug/liblightsensor/$pv
  prefix_maps="-fmacro-prefix-map=$source_dir=$debug_dir -fdebug-prefix-map=$source_dir=$debug_dir"
  prefix_maps="$prefix_maps -fmacro-prefix-map=$build=$debug_dir -fdebug-prefix-map=$build=$debug_dir"
  prefix_maps="$prefix_maps -fdebug-prefix-map=$bare= -fmacro-prefix-map=$bare= -fdebug-prefix-map=$native="
  caller_cflags="-O2 -pipe -g -feliminate-unused-debug-types $prefix_maps -fstack-protector-strong -O2 -D_FORTIFY_SOURCE=2 -Wformat -Wformat-security -Werror=format-security"
  caller_cxxflags="$caller_cflags -fvisibility-inlines-hidden"
  caller_ldflags="-Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed $prefix_maps -fstack-protector-strong -Wl,-z,relro,-z,now"
  cat >"$work/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER $triplet-gcc)
set(CMAKE_CXX_COMPILER $triplet-g++)
set(CMAKE_C_FLAGS "$arch_flags --sysroot=$bare $caller_cflags" CACHE STRING "CFLAGS")
set(CMAKE_CXX_FLAGS "$arch_flags --sysroot=$bare $caller_cxxflags" CACHE STRING "CXXFLAGS")
set(CMAKE_C_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "Additional CFLAGS for release")
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "Additional CXXFLAGS for release")
set(CMAKE_C_LINK_FLAGS "$arch_flags --sysroot=$bare $caller_ldflags" CACHE STRING "LDFLAGS")
set(CMAKE_CXX_LINK_FLAGS "$arch_flags --sysroot=$bare $caller_ldflags" CACHE STRING "LDFLAGS")
set(CMAKE_FIND_ROOT_PATH $bare $native)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_PROGRAM_PATH "/")
set(CMAKE_INSTALL_RPATH "")
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_LIBRARY_PATH /usr/lib /lib)
TOOLCHAIN
  extra_oecmake=$(bb_value "$recipe" EXTRA_OECMAKE)
  [ -n "$extra_oecmake" ] || fail "no EXTRA_OECMAKE in $recipe"
  # The recipe's default PACKAGECONFIG on a distribution without ptest:
  # the tools' option on, the ptest option off.
  tools_on=$(sed -n 's/^PACKAGECONFIG\[tools\] = "\([^,]*\),.*/\1/p' "$recipe")
  ptest_off=$(sed -n 's/^PACKAGECONFIG\[ptest\] = "[^,]*,\([^,]*\),.*/\1/p' "$recipe")
  if [ -z "$tools_on" ] || [ -z "$ptest_off" ]; then
    fail "no PACKAGECONFIG[tools] or [ptest] in $recipe"
  fi
  # OE exports the flags to every task as well.
  # shellcheck disable=SC2086 # EXTRA_OECMAKE is a list of options
  run_build CFLAGS="$caller_cflags" CXXFLAGS="$caller_cxxflags" LDFLAGS="$caller_ldflags" \
    cmake -G Ninja -S "$source_dir" -B "$build" \
    -DCMAKE_INSTALL_PREFIX:PATH=/usr -DCMAKE_INSTALL_BINDIR:PATH=bin \
    -DCMAKE_INSTALL_SBINDIR:PATH=sbin -DCMAKE_INSTALL_LIBEXECDIR:PATH=libexec \
    -DCMAKE_INSTALL_SYSCONFDIR:PATH=/etc -DCMAKE_INSTALL_LOCALSTATEDIR:PATH=/var \
    -DCMAKE_INSTALL_LIBDIR:PATH=lib -DCMAKE_INSTALL_INCLUDEDIR:PATH=include \
    -DCMAKE_INSTALL_DATAROOTDIR:PATH=share -DLIB_SUFFIX= -DCMAKE_INSTALL_SO_NO_EXE=0 \
    -DCMAKE_NO_SYSTEM_FROM_IMPORTED=1 -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON \
    -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    $extra_oecmake "$tools_on" "$ptest_off"
  run_build cmake --build "$build" --target all -- -v
  run_build DESTDIR="$stage" cmake --build "$build" --target install
  cache=$build/CMakeCache.txt
  oe_split_packages "$recipe" liblightsensor "$stage" "$work/packages"
  expect_debug_info=yes
}

replay_buildroot() {
  # Buildroot's layout: the sources copied into the package's build
  # directory and built there, its toolchain file and cmake-package's
  # options, Unix Makefiles, DESTDIR install into staging.
  host=$work/host
  build=$work/build/liblightsensor-$br_version
  provide_tools "$host/bin" arm-buildroot-linux-gnueabihf
  mkdir -p "$build"
  (cd "$source_dir" && tar -cf - --exclude=./build --exclude=./.git .) | (cd "$build" && tar -xf -)
  caller_cflags="-D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -Os -g0 -D_FORTIFY_SOURCE=1"
  caller_cxxflags=$caller_cflags
  caller_ldflags="-Wl,-z,now -Wl,-z,relro -Wl,-O1"
  compiler=$host/bin/arm-buildroot-linux-gnueabihf
  cat >"$work/toolchainfile.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_FLAGS "$arch_flags $caller_cflags" CACHE STRING "Buildroot CFLAGS")
set(CMAKE_CXX_FLAGS "$arch_flags $caller_cxxflags" CACHE STRING "Buildroot CXXFLAGS")
set(CMAKE_EXE_LINKER_FLAGS "$caller_ldflags" CACHE STRING "Buildroot LDFLAGS for executables")
set(CMAKE_SHARED_LINKER_FLAGS "$caller_ldflags" CACHE STRING "Buildroot LDFLAGS for shared libraries")
set(CMAKE_MODULE_LINKER_FLAGS "$caller_ldflags" CACHE STRING "Buildroot LDFLAGS for modules")
set(CMAKE_C_FLAGS_DEBUG "" CACHE STRING "Debug CFLAGS")
set(CMAKE_CXX_FLAGS_DEBUG "" CACHE STRING "Debug CXXFLAGS")
set(CMAKE_C_FLAGS_RELEASE " -DNDEBUG" CACHE STRING "Release CFLAGS")
set(CMAKE_CXX_FLAGS_RELEASE " -DNDEBUG" CACHE STRING "Release CXXFLAGS")
set(CMAKE_INSTALL_SO_NO_EXE 0)
set(CMAKE_PROGRAM_PATH "$host/bin")
set(CMAKE_SYSROOT "$bare")
set(CMAKE_FIND_ROOT_PATH "$bare")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "$bare")
set(CMAKE_C_COMPILER "$compiler-gcc")
set(CMAKE_CXX_COMPILER "$compiler-g++")
# Not Buildroot's: programs are found on the build machine, and this one's
# system directories hold what a bare sysroot must not reach.
set(CMAKE_IGNORE_PREFIX_PATH /usr /usr/local /)
set(CMAKE_IGNORE_PATH /bin /sbin /usr/bin /usr/sbin /usr/local/bin /usr/local/sbin)
TOOLCHAIN
  if [ "$how" = buildroot ]; then
    conf_opts=$(br_conf_opts BR2_PACKAGE_LIBLIGHTSENSOR_TOOLS=y)
  else
    conf_opts=$(br_conf_opts)
  fi
  [ -n "$conf_opts" ] || fail "no LIBLIGHTSENSOR_CONF_OPTS in $br_mk"
  # shellcheck disable=SC2086 # the options are a list
  (cd "$build" && run_build cmake . -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchainfile.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_COLOR_MAKEFILE=OFF -DBUILD_DOC=OFF -DBUILD_DOCS=OFF \
    -DBUILD_EXAMPLE=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TEST=OFF -DBUILD_TESTS=OFF \
    -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=ON $conf_opts)
  run_build make -C "$build" VERBOSE=1
  run_build make -C "$build" DESTDIR="$stage" install/fast
  cache=$build/CMakeCache.txt
  expect_debug_info=no
}

# Runs a build step ([NAME=VALUE]... COMMAND...) with the builder's PATH
# only, its output in the log.
run_build() {
  echo "+ $*" >>"$log"
  env PATH="$tool_path" "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "$1 failed (log: $log)"; }
}

# OE's default FILES (bitbake.conf, ptest.bbclass) of a package of the
# recipe, by what follows ${PN} in its name.
oe_default_files() {
  # shellcheck disable=SC2016 # OE's ${...} texts, literally
  case $1 in
    -ptest) echo '${libdir}/${PN}/ptest' ;;
    -dev) echo '${includedir} ${libdir}/pkgconfig ${libdir}/cmake ${datadir}/pkgconfig ${datadir}/cmake' ;;
    -doc) echo '${docdir} ${mandir}' ;;
    '') echo '${bindir}/* ${sbindir}/* ${libexecdir}/* ${sysconfdir} ${datadir}/${PN}' ;;
  esac
}

# Yocto's package split, for RECIPE (PN, installed in DEST): each installed
# file goes to the first package in PACKAGES order whose FILES match it, by
# OE's default FILES or by what the recipe adds to them; a file no package
# claims is refused (installed-vs-shipped), and so is an addition that is
# not installed. Writes "FILE PACKAGE" lines to OUT.
oe_split_packages() {
  bb=$1 pn=$2 dest=$3 out=$4
  solibs=$(sed -n 's/^SOLIBS = "\(.*\)"$/\1/p' "$bb")
  patterns=$out.patterns
  : >"$patterns"
  # ptest.bbclass puts ${PN}-ptest first, bitbake.conf the rest.
  for package in "$pn-ptest" "$pn-dev" "$pn-doc" $(oe_expand "$(bb_value "$bb" PACKAGE_BEFORE_PN)") "$pn"; do
    suffix=${package#"$pn"}
    defaults=$(oe_default_files "$suffix")
    # The shared libraries themselves, and their development links unless
    # the recipe empties FILES_SOLIBSDEV.
    case $suffix in
      '') defaults="$defaults \${libdir}/lib*${solibs:-.so.*}" ;;
      -dev) grep -q '^FILES_SOLIBSDEV = ""$' "$bb" || defaults="$defaults \${libdir}/lib*.so" ;;
    esac
    for pattern in $defaults; do echo "$(oe_expand "$pattern") $package" >>"$patterns"; done
    variable="FILES:\${PN}$suffix"
    for pattern in $(bb_value "$bb" "$variable"); do
      expanded=$(oe_expand "$pattern")
      echo "$expanded $package" >>"$patterns"
      # shellcheck disable=SC2086 # the pattern is a glob
      set -- "$dest"$expanded
      [ -e "$1" ] || fail "$variable adds $pattern, which is not installed"
    done
  done
  (cd "$dest" && find . ! -type d | sed 's|^\.||') | while read -r file; do
    claimed=""
    while read -r pattern package; do
      # shellcheck disable=SC2254 # the pattern is a glob, as OE reads it
      case $file in $pattern | "$pattern"/*) claimed=$package; break ;; esac
    done <"$patterns"
    [ -n "$claimed" ] || fail "installed but in no package of $pn: $file"
    echo "$file $claimed"
  done >"$out"
}

# A package's variable in the pkgdata the replay keeps (one "NAME: VALUE"
# line each, as OE's pkgdata/runtime/PACKAGE files).
pkgdata_var() { sed -n "s/^$2: //p" "$pkgdata/runtime/$1"; }

# The shared-library providers recorded so far, as OE's
# package_do_shlibs reads them from the pkgdata's shlibs2 lists: "NAME
# DIRECTORY PACKAGE" lines.
shlib_providers() {
  for list in "$pkgdata"/shlibs2/*.list; do
    [ -f "$list" ] || continue
    package=${list##*/}
    awk -F: -v package="${package%.list}" '{ print $1, $2, package }' "$list"
  done
}

# Yocto's do_package for PN's packages (the "FILE PACKAGE" lines in SPLIT,
# the files in DEST), what file-rdeps reads of it written to the pkgdata:
# - per-file provides and requirements, by rpmdeps as OE runs it
#   (package_do_filedeps);
# - the shared libraries each package provides, by their SONAME, as
#   package_do_shlibs records them;
# - the runtime dependencies: the recipe's RDEPENDS and, for each library
#   a package's ELF files need, the package that provides it, if an
#   earlier recipe or a SONAME of this one recorded one (OE's shlibdeps);
# - RPROVIDES, with its links in runtime-rprovides;
# - then the recipe's own shell steps appended to PACKAGEFUNCS, run as
#   BitBake runs them, after OE's.
oe_package() {
  bb=$1 pn=$2 dest=$3 split=$4 pkgv=$5
  mkdir -p "$pkgdata/runtime" "$pkgdata/shlibs2" "$pkgdata/runtime-rprovides"
  packages=$(awk '{ print $2 }' "$split" | sort -u)
  for package in $packages; do
    files=$(awk -v package="$package" '$2 == package { print $1 }' "$split")
    set --
    for file in $files; do set -- "$@" "$dest$file"; done
    # "FILE R|P DEPENDENCY" lines, the file as the package holds it; OE
    # takes none from debug, documentation and source packages.
    case $package in
      *-dbg | *-doc | *-src) : >"$pkgdata/$package.filedeps" ;;
      *)
        "$rpmdeps" --alldeps --define '__font_provides %{nil}' "$@" >"$pkgdata/$package.rpmdeps" ||
          fail "rpmdeps failed on $package's files"
        awk -v dest="$dest" '
          /^ *[0-9]+ / { file = $2; sub("^" dest, "", file); next }
          /^\t[PR] / { print file, $1, $2 }' "$pkgdata/$package.rpmdeps" >"$pkgdata/$package.filedeps" ;;
    esac
    for file in $files; do
      is_elf "$dest$file" || continue
      soname=$(readelf -dW "$dest$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
      [ -z "$soname" ] || echo "$soname:${file%/*}:$pkgv" >>"$pkgdata/shlibs2/$package.list"
    done
  done
  providers=$(shlib_providers)
  for package in $packages; do
    suffix=${package#"$pn"}
    rdepends=$(oe_expand "$(bb_value "$bb" "RDEPENDS:\${PN}$suffix")")
    files=$(awk -v package="$package" '$2 == package { print $1 }' "$split")
    for file in $files; do
      is_elf "$dest$file" || continue
      for library in $(readelf -dW "$dest$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
        provider=$(printf '%s\n' "$providers" | awk -v name="$library" '$1 == name { print $3; exit }')
        [ -z "$provider" ] || [ "$provider" = "$package" ] || rdepends="$rdepends $provider"
      done
    done
    rprovides=$(oe_expand "$(bb_value "$bb" "RPROVIDES:\${PN}$suffix")")
    for name in $rprovides; do
      mkdir -p "$pkgdata/runtime-rprovides/$name"
      : >"$pkgdata/runtime-rprovides/$name/$package"
    done
    # shellcheck disable=SC2086 # lists of names and of paths, one word each
    {
      echo "RDEPENDS: $(printf '%s\n' $rdepends | sort -u | tr '\n' ' ')"
      echo "RPROVIDES: $rprovides"
      echo "FILERPROVIDES: $(awk '$2 == "P" { print $3 }' "$pkgdata/$package.filedeps" | sort -u | tr '\n' ' ')"
      echo "FILES_INFO: $(printf '%s ' $files)"
    } >"$pkgdata/runtime/$package"
  done
  # The recipe's own steps, appended to PACKAGEFUNCS, run after OE's.
  for step in $(bb_value "$bb" PACKAGEFUNCS:append); do
    body=$(bb_shell_function "$bb" "$step")
    [ -n "$body" ] || fail "$bb adds $step to PACKAGEFUNCS, but no shell function $step"
    env PN="$pn" PKGV="$pkgv" libdir=/usr/lib SHLIBSWORKDIR="$pkgdata/shlibs2" /bin/sh -e -c "$body" ||
      fail "$bb's $step failed"
  done
}

# Yocto's file-rdeps check (insane.bbclass) on PACKAGE: each file
# dependency rpmdeps found in it, but for the ones OE ignores, must be
# something that the package itself or a package in its RDEPENDS (or one
# that RPROVIDES a name there) provides: by its name, its RPROVIDES, a
# per-file provide of rpmdeps, or a path among its files.
check_file_rdeps() {
  package=$1
  provided=""
  for rdep in "$package" $(pkgdata_var "$package" RDEPENDS); do
    provided="$provided $rdep"
    for provider in "$rdep" $(ls "$pkgdata/runtime-rprovides/$rdep" 2>/dev/null); do
      [ -f "$pkgdata/runtime/$provider" ] || continue
      for name in RPROVIDES FILERPROVIDES FILES_INFO; do
        provided="$provided $(pkgdata_var "$provider" "$name")"
      done
    done
  done
  awk '$2 == "R" { print $1, $3 }' "$pkgdata/$package.filedeps" | while read -r file dependency; do
    case $dependency in /bin/sh | /usr/bin/sh | /usr/bin/env | "rtld(GNU_HASH)" | "perl("*) continue ;; esac
    case " $provided " in *" $dependency "*) continue ;; esac
    fail "file-rdeps: $file contained in package $package requires $dependency, but no providers found in RDEPENDS:$package?"
  done
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

# The flags a builder gave are in every compile and every link of the
# build log (verbose), C++ flags in C++ compiles.
check_caller_flags() {
  compiles=0 links=0
  while read -r line; do
    case $line in *"$triplet"-g++*|*-buildroot-linux-gnueabihf-g++*) flags=$caller_cxxflags ;; *) flags=$caller_cflags ;; esac
    case $line in
      *" -c "*) compiles=$((compiles + 1))
        case $line in *"$flags"*) ;; *) fail "a compile lacks the caller's flags: $line" ;; esac ;;
      *" -o "*) links=$((links + 1))
        case $line in *"$caller_ldflags"*) ;; *) fail "a link lacks the caller's flags: $line" ;; esac ;;
    esac
  done <<EOF
$(grep -E -e "(^|[ /])($triplet|arm-buildroot-linux-gnueabihf)-g(cc|\+\+) " "$log" | grep -v '^+ ')
EOF
  if [ "$compiles" -eq 0 ] || [ "$links" -eq 0 ]; then
    fail "no compile or no link in the build log ($log)"
  fi
}

# What the build makes, it installs: a program built and left out of every
# package only costs each image build its compile and link.
check_built_is_installed() {
  find "$build" -name CMakeFiles -prune -o -type f -perm -u+x -print | while read -r file; do
    is_elf "$file" || continue
    name=${file##*/}
    [ -n "$(find "$stage" -type f -name "$name")" ] || fail "built but not installed: ${file#"$build"/}"
  done
}

# What the builds reached that a bare sysroot must not offer.
check_out_of_reach() {
  for thing in googletest gtest fuse qemu valgrind clang-tidy shellcheck; do
    if grep -v -e '-NOTFOUND$' "$cache" | grep -v '^//' | grep -i -q -e "=.*$thing"; then
      fail "the build found $thing: $(grep -i -e "=.*$thing" "$cache" | head -n 1)"
    fi
  done
  if grep '^LIGHTSENSOR_DPKG_ARCHITECTURE:' "$cache" | grep -v -q NOTFOUND; then
    fail "the build found dpkg-architecture"
  fi
}

check_installed_files() {
  library=$stage/usr/lib/liblightsensor.so
  [ -f "$library" ] || fail "no /usr/lib/liblightsensor.so installed"
  find "$stage" -type f | while read -r file; do
    if grep -q -F -e "$source_dir" -e "$work" "$file"; then
      fail "${file#"$stage"} holds a build or source path"
    fi
    is_elf "$file" || continue
    name=${file#"$stage"}
    headers=$(readelf -hW "$file")
    case $headers in *"Machine:"*"ARM"*) ;; *) fail "$name is not built for ARM" ;; esac
    dynamic=$(readelf -dW "$file")
    case $dynamic in *TEXTREL*) fail "$name has text relocations" ;; esac
    sections=$(readelf -SW "$file")
    case $sections in *" .symtab "*) ;; *) fail "$name is installed stripped" ;; esac
    if [ "$expect_debug_info" = yes ]; then
      case $sections in *" .debug_info "*) ;; *) fail "$name lost the caller's debug info" ;; esac
    fi
  done
  # The library's hardening, whatever the caller's flags.
  dynamic=$(readelf -dW "$library")
  case $dynamic in *"(FLAGS)"*"BIND_NOW"*|*"(FLAGS_1)"*" NOW"*) ;; *) fail "the library is not BIND_NOW" ;; esac
  segments=$(readelf -lW "$library")
  case $segments in *GNU_RELRO*) ;; *) fail "the library has no RELRO segment" ;; esac
  stack=$(printf '%s\n' "$segments" | grep GNU_STACK) || fail "the library has no GNU_STACK"
  case $stack in *RWE*) fail "the library's stack is executable" ;; esac
  # And the rest of its binary contract: imports, exports, no code at load.
  "$here/../elf_contract.sh" "$triplet-readelf" "$triplet-objdump" "$library" armhf >"$work/contract.log" 2>&1 ||
    { grep -v '^ok' "$work/contract.log" >&2; fail "the library breaks its binary contract (above)"; }
  case $how in
    buildroot-library) [ ! -e "$stage/usr/bin/lightsensor" ] || fail "the tools were installed without the tools option" ;;
    *) [ -f "$stage/usr/bin/lightsensor" ] || fail "the tools option installed no /usr/bin/lightsensor" ;;
  esac
}

# Hosts built against the staged sysroot, as a recipe depending on the
# library would build them: through pkg-config and the CMake package.
check_consumers() {
  cat >"$work/consumer-toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER $triplet-gcc)
set(CMAKE_CXX_COMPILER $triplet-g++)
set(CMAKE_SYSROOT $root)
set(CMAKE_FIND_ROOT_PATH $root)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
  for route in pkg-config find_package; do
    "$here/../packaging/consumers.sh" "$route" "$root" /usr /usr/lib "$work/consumers-$route" \
      "$triplet-gcc" "$triplet-g++" readelf \
      "$work/consumer-toolchain.cmake" "$@" || fail "a host through $route failed (above)"
  done
}

# The device's root as the builder stages it: the bare sysroot's runtimes
# and the installed files.
make_staged_root() {
  root=$work/root
  mkdir -p "$root"
  cp -rs "$bare/." "$root/"
  cp -a "$stage/." "$root/"
}

# Every installed program and library as the loader will load it
# (loading.sh): its libraries by name alone (a NEEDED entry holding a slash
# is opened as a path, from the directory the program is run in), no
# library search path, bound at load; the build tree's files searching no
# directory relative to where they are started. The installed programs
# need the library.
check_needed() {
  find "$work/build" -name CMakeFiles -prune -o -type f -print >"$work/build.files"
  # shellcheck disable=SC2046 # one file name a line, none with blanks
  "$here/../packaging/loading.sh" readelf $(cat "$work/build.files") >/dev/null ||
    fail "the build tree's files break the loading rules (above)"
  find "$stage" -type f >"$work/stage.files"
  # shellcheck disable=SC2046 # one file name a line, none with blanks
  "$here/../packaging/loading.sh" --installed readelf $(cat "$work/stage.files") >"$work/loaded" ||
    fail "the installed files break the loading rules (above)"
  while read -r file needed; do
    name=${file#"$stage"}
    case $name in
      */bin/*)
        case " $needed " in
          *" liblightsensor.so "*) ;;
          *) fail "$name does not need liblightsensor.so (needs: $needed)" ;;
        esac ;;
    esac
  done <"$work/loaded"
}

# The staged programs, built with the builder's flags (_FORTIFY_SOURCE
# among them, whose wrappers bind calls of their own), import only the
# 64-bit time and offset entry points.
check_wide_time() {
  [ "$how" != buildroot-library ] || return 0
  set -- "$stage"/usr/bin/*
  [ -f "$1" ] || fail "no programs installed in /usr/bin"
  "$here/../packaging/wide-time.sh" "$triplet-readelf" "$@" >"$work/wide-time.log" 2>&1 ||
    { grep -v '^ok' "$work/wide-time.log" >&2; fail "a staged program uses 32-bit time or offsets (above)"; }
}

# The staged tool starts on the staged root, run from / as the device's
# init or a login shell runs it.
check_tool_starts() {
  [ "$how" != buildroot-library ] || return 0
  emulator=$1
  output=$(cd / && "$emulator" -L "$root" "$root/usr/bin/lightsensor" --version 2>&1) ||
    fail "/usr/bin/lightsensor --version did not run from / under $emulator: $output"
  case $output in "lightsensor "*) ;; *) fail "/usr/bin/lightsensor --version printed: $output" ;; esac
}

# A recipe of another layer built on the library, as BitBake builds it:
# its do_compile and do_install run by the shell with the image's compiler,
# flags and directories, the recipe's sysroot being the bare one with the
# library's staged files. Sets consumer_recipe, consumer_pn, consumer_pv
# and consumer_image.
build_yocto_consumer() {
  consumer_recipe=$(echo "$here"/meta-lightsensor-consumer/recipes-*/*/*.bb)
  [ -f "$consumer_recipe" ] || fail "no consumer recipe in $here/meta-lightsensor-consumer"
  name=${consumer_recipe##*/}
  consumer_pn=${name%%_*} consumer_pv=${name#*_}
  consumer_pv=${consumer_pv%.bb}
  consumer=$work/$consumer_pn
  consumer_image=$consumer/image
  mkdir -p "$consumer/build"
  cp -RL "${consumer_recipe%/*}/files" "$consumer/sources"
  for task in do_compile do_install; do
    body=$(bb_shell_function "$consumer_recipe" "$task")
    [ -n "$body" ] || fail "no $task in $consumer_recipe"
    (cd "$consumer/build" && run_build PATH="$tool_path:/usr/bin:/bin" \
      CC="$triplet-gcc $arch_flags --sysroot=$root" CFLAGS="$caller_cflags" LDFLAGS="$caller_ldflags" \
      S="$consumer/sources" B="$consumer/build" D="$consumer_image" bindir=/usr/bin \
      /bin/sh -e -c "$body")
  done
}

# Yocto's package QA on what its do_package makes of the toolchain's
# runtimes (glibc's and gcc-runtime's packages, in one here), of the
# library's recipe and of a recipe built on it: file-rdeps on every
# package.
check_yocto_package_qa() {
  [ "$how" = yocto ] || return 0
  [ -x "$rpmdeps" ] || fail "no $rpmdeps, which OE runs on every package (scripts/setup-debian.sh installs rpm)"
  pkgdata=$work/pkgdata
  (cd "$bare" && find . -type f -name '*.so*' | sed -e 's|^\.||' -e 's|$| toolchain-runtime|') \
    >"$work/toolchain.packages"
  oe_package /dev/null toolchain-runtime "$bare" "$work/toolchain.packages" 1
  library_pv=${recipe##*_}
  oe_package "$recipe" liblightsensor "$stage" "$work/packages" "${library_pv%.bb}"
  build_yocto_consumer
  oe_split_packages "$consumer_recipe" "$consumer_pn" "$consumer_image" "$work/consumer.packages"
  oe_package "$consumer_recipe" "$consumer_pn" "$consumer_image" "$work/consumer.packages" "$consumer_pv"
  awk '{ print $2 }' "$work/packages" "$work/consumer.packages" | sort -u | while read -r package; do
    check_file_rdeps "$package"
  done
}

case $how in
  yocto | buildroot | buildroot-library) ;;
  *) fail "unknown builder: $how (yocto, buildroot or buildroot-library)" ;;
esac
[ -d "$bare/usr/lib" ] || fail "no bare sysroot in $bare"
[ $# -gt 0 ] || fail "no emulator to run what was staged"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
stage=$work/image
log=$work/build.log
: >"$log"
case $how in
  yocto) tool_path=$work/recipe-sysroot-native/usr/bin; replay_yocto ;;
  buildroot*) tool_path=$work/host/bin; replay_buildroot ;;
esac
check_out_of_reach
check_built_is_installed
check_caller_flags
check_installed_files
check_needed
check_wide_time
make_staged_root
check_yocto_package_qa
check_tool_starts "$@"
# The hosts load the staged root's runtimes, the ones they were linked
# against: the emulator's own root may hold another glibc build.
check_consumers "$1" -L "$root"
echo "replay ($how): ok ($stage)"
