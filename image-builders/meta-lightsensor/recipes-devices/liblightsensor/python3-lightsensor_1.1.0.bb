# nooelint: oelint.var.mandatoryvar.HOMEPAGE - the project has no public home yet
# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
SUMMARY = "Python binding of liblightsensor"
DESCRIPTION = "The Python module lightsensor: liblightsensor's settled raw \
               readings of the ambient light sensor for Python, pure Python \
               over ctypes, typed, safe to call from threads."
SECTION = "devel/python"

# The same repository and release as liblightsensor: the binding is the
# checkout's python/ (see meta-lightsensor's README).
require liblightsensor-source.inc
SKIP_RECIPE[python3-lightsensor] ?= "${LIGHTSENSOR_SKIP_REASON}"

inherit python_setuptools_build_meta ptest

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
