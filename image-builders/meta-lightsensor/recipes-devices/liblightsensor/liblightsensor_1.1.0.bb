# nooelint: oelint.var.mandatoryvar.HOMEPAGE - the project has no public home yet
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
SUMMARY = "Settled raw readings from the ambient light sensor"
DESCRIPTION = "liblightsensor gives a program on the device a settled raw \
               reading from its I2C ambient light sensor (isl29033 driver) \
               and tells when a full-scale reading cannot be trusted. Plain C \
               ABI, glibc only, no SONAME."
SECTION = "libs"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=956d86dec0a35ca60f63e1214cc46db4"

# The project's git repository, which the layer's user names once (in
# local.conf or a distribution's configuration), as a fetcher URL with its
# protocol, e.g. "git://HOST/PATH/liblightsensor.git;protocol=https". A
# build from a checkout through externalsrc needs none (see README).
# nooelint: oelint.vars.mispell.unknown - the layer's own setting
LIGHTSENSOR_GIT_URI ??= ""
SRC_URI = "${@'${LIGHTSENSOR_GIT_URI};branch=main;destsuffix=${BP}' if d.getVar('LIGHTSENSOR_GIT_URI') else ''}"
SRCREV = "7b7e2a4a8576a508206070084ad8181d2ec3e1bd"

# Without either, BitBake skips the recipe and says why.
SKIP_RECIPE[liblightsensor] ?= "${@'' if d.getVar('LIGHTSENSOR_GIT_URI') or d.getVar('EXTERNALSRC') else \
    'set LIGHTSENSOR_GIT_URI to the project\'s git repository, or build a checkout through externalsrc (see meta-lightsensor\'s README)'}"

# The -ptest package's suites are built with googletest, which meta-oe
# provides: without that layer there is no -ptest package, and nothing
# depends on googletest.
inherit cmake pkgconfig
inherit_defer ${@bb.utils.contains('BBFILE_COLLECTIONS', 'openembedded-layer', 'ptest', '', d)}

# The library calls glibc's interfaces and versions; musl is not supported.
COMPATIBLE_HOST:libc-musl = "null"

# The project's development tests and its simulator belong to its
# development machines: not built here (the -ptest suites are, below), so
# nothing native is needed beyond cmake.
EXTRA_OECMAKE = "\
    -DBUILD_TESTING=OFF \
    -DLIGHTSENSOR_BUILD_SIMULATOR=OFF \
"

# tools: the lightsensor command (readings and the doctor's diagnosis).
# ptest: the library's contract and fault suites for ptest-runner.
PACKAGECONFIG ??= "tools ${@bb.utils.contains('PTEST_ENABLED', '1', 'ptest', '', d)}"
PACKAGECONFIG[tools] = "-DLIGHTSENSOR_BUILD_TOOLS=ON,-DLIGHTSENSOR_BUILD_TOOLS=OFF"
PACKAGECONFIG[ptest] = "-DLIGHTSENSOR_INSTALL_PTEST=ON,-DLIGHTSENSOR_INSTALL_PTEST=OFF,googletest"

# The suites and run-ptest are their own install component, put in place
# after ptest.bbclass has cleared the ptest directory (appended to the
# class's empty task, which the deferred inherit defines after this file).
do_install_ptest:append() {
    DESTDIR='${D}' cmake --install '${B}' --component lightsensor-ptest
}

PACKAGE_BEFORE_PN = "${PN}-tools"

# The library has no SONAME and no version in its name: programs link and
# load it as liblightsensor.so. That file is the runtime library, not a
# development link, so it goes in ${PN} and not in -dev.
SOLIBS = ".so"
FILES_SOLIBSDEV = ""
FILES:${PN} += "${libdir}/liblightsensor.so"
FILES:${PN}-tools += "${bindir}/lightsensor"
# No INSANE_SKIP: dev-so and dev-elf only object to a .so that is a symlink
# or sits in -dev, and this one is a regular file in ${PN}.

# OE's shared-library scan (package_do_shlibs) records a library as
# provided by its package only by its SONAME. This one has none, so the
# scan of a recipe whose programs need liblightsensor.so would find no
# provider: their package would get no runtime dependency on this one, and
# package QA would fail it with file-rdeps (liblightsensor.so is what
# rpmdeps says both that the program requires and that this package
# provides). So the provider is recorded here, in the package's shlibs list
# as the scan records a SONAME: a recipe that DEPENDS on this one then gets
# "liblightsensor (>= PKGV)" in its RDEPENDS, as for any library.
lightsensor_record_shlib() {
    echo "liblightsensor.so:${libdir}:${PKGV}" >>"${SHLIBSWORKDIR}/${PN}.list"
}
PACKAGEFUNCS:append = " lightsensor_record_shlib"

# The recipe's own scan reads only what earlier recipes recorded, so the
# tools' dependency on the library is said here (ptest.bbclass says it for
# -ptest).
RDEPENDS:${PN}-tools += "${PN}"
