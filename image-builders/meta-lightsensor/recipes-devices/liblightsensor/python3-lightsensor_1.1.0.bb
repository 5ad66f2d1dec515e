# nooelint: oelint.var.mandatoryvar.HOMEPAGE - the project has no public home yet
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
SUMMARY = "Python binding of liblightsensor"
DESCRIPTION = "The Python module lightsensor: liblightsensor's settled raw \
               readings of the ambient light sensor for Python, pure Python \
               over ctypes, typed, safe to call from threads."
SECTION = "devel/python"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=956d86dec0a35ca60f63e1214cc46db4"

# The same repository and revision as liblightsensor's recipe: the binding
# is the checkout's python/ (see meta-lightsensor's README).
# nooelint: oelint.vars.mispell.unknown - the layer's own setting
LIGHTSENSOR_GIT_URI ??= ""
SRC_URI = "${@'${LIGHTSENSOR_GIT_URI};branch=main;destsuffix=${BP}' if d.getVar('LIGHTSENSOR_GIT_URI') else ''}"
SRCREV = "7b7e2a4a8576a508206070084ad8181d2ec3e1bd"

# Without either, BitBake skips the recipe and says why.
SKIP_RECIPE[python3-lightsensor] ?= "${@'' if d.getVar('LIGHTSENSOR_GIT_URI') or d.getVar('EXTERNALSRC') else \
    'set LIGHTSENSOR_GIT_URI to the project\'s git repository, or build a checkout through externalsrc (see meta-lightsensor\'s README)'}"

inherit python_setuptools_build_meta ptest

# As liblightsensor, which it loads: glibc only, musl is not supported.
COMPATIBLE_HOST:libc-musl = "null"

# The package is built from the checkout's python/, its licence is the
# checkout's: S stays the checkout, as for liblightsensor and externalsrc.
PEP517_SOURCE_PATH = "${S}/python"

# The module loads liblightsensor.so through ctypes, which the shared-library
# scan cannot see, so the library is named here, at the version that has
# the four functions; and what the module imports: ctypes, and the rest
# from the interpreter's core (contextlib, os, threading, time, typing).
RDEPENDS:${PN} += "\
    liblightsensor (>= 1.0.0) \
    python3-core \
    python3-ctypes \
"
# The suite: unittest, and tempfile from python3-io.
RDEPENDS:${PN}-ptest += "\
    python3-io \
    python3-unittest \
"

# The binding's suite and its run-ptest, from the checkout. The cases that
# need the simulated sensor skip on the device.
do_install_ptest() {
    install -d ${D}${PTEST_PATH}
    install -m 0644 ${S}/python/tests/test_lightsensor.py ${D}${PTEST_PATH}/
    install -m 0755 ${S}/python/tests/run-ptest ${D}${PTEST_PATH}/
}
