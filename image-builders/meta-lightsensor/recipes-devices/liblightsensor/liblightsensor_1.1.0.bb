# nooelint: oelint.var.mandatoryvar.HOMEPAGE - the project has no public home yet
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
SUMMARY = "Settled raw readings from the ambient light sensor"
DESCRIPTION = "liblightsensor gives a program on the device a settled raw \
               reading from its I2C ambient light sensor (isl29033 driver) \
               and tells when a full-scale reading cannot be trusted. Plain C \
               ABI, glibc only, no SONAME."
SECTION = "libs"

require liblightsensor-source.inc
SKIP_RECIPE[liblightsensor] ?= "${LIGHTSENSOR_SKIP_REASON}"

# The -ptest package's suites are built with googletest, which meta-oe
# provides: without that layer there is no -ptest package, and nothing
# depends on googletest.
inherit cmake pkgconfig
inherit_defer ${@bb.utils.contains('BBFILE_COLLECTIONS', 'openembedded-layer', 'ptest', '', d)}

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
