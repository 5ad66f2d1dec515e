# SPDX-License-Identifier: MIT
SUMMARY = "Settled raw readings from the ambient light sensor"
DESCRIPTION = "liblightsensor gives a program on the device a settled raw \
reading from its I2C ambient light sensor (isl29033 driver) and tells when a \
full-scale reading cannot be trusted. Plain C ABI, glibc only, no SONAME."
HOMEPAGE = "https://example.org/liblightsensor"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=956d86dec0a35ca60f63e1214cc46db4"

# The layer lives in the project's tree and builds the checkout around it
# (five directories up from this file). A layer of its own would fetch a
# release instead: SRC_URI and SRCREV in place of these two lines.
inherit externalsrc
EXTERNALSRC = "${@os.path.abspath(os.path.join(d.getVar('FILE_DIRNAME'), '../../../../..'))}"

inherit cmake pkgconfig

# The library calls glibc's interfaces and versions; musl is not supported.
COMPATIBLE_HOST:libc-musl = "null"

# The tests and the simulator are the project's own business on its
# development machines: not built here, so nothing native is needed.
EXTRA_OECMAKE = "\
    -DBUILD_TESTING=OFF \
    -DLIGHTSENSOR_BUILD_TOOLS=ON \
    -DLIGHTSENSOR_BUILD_SIMULATOR=OFF \
"

PACKAGE_BEFORE_PN = "${PN}-tools"

# The library has no SONAME and no version in its name: programs link and
# load it as liblightsensor.so. That file is the runtime library, not a
# development link, so it goes in ${PN} and nowhere else.
SOLIBS = ".so"
FILES_SOLIBSDEV = ""
FILES:${PN} = "${libdir}/liblightsensor.so"
FILES:${PN}-dev = "${includedir}/lightsensor.h ${libdir}/pkgconfig/lightsensor.pc ${libdir}/cmake/lightsensor"
FILES:${PN}-tools = "${bindir}/lightsensor"
FILES:${PN}-doc = "${mandir}"
# No INSANE_SKIP: dev-so and dev-elf only object to a .so that is a symlink
# or sits in -dev, and this one is a regular file in ${PN}.

# Without a SONAME the shared-library scan cannot tell which package
# provides what the tools need, so it is said here.
RDEPENDS:${PN}-tools = "${PN}"
