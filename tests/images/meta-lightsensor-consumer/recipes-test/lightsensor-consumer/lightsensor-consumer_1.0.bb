# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
SUMMARY = "A program built on liblightsensor, as another layer's recipe builds one"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://${COMMON_LICENSE_DIR}/MIT;md5=0835ade698e0bcf8506ecda2f7b4f302"

SRC_URI = "file://consumer.c"
# UNPACKDIR from styhead on; scarthgap unpacks into WORKDIR.
S = "${@d.getVar('UNPACKDIR') or d.getVar('WORKDIR')}"

# All it says of the library: it builds on it and links it. The runtime
# dependency on liblightsensor comes from the library's recipe.
DEPENDS = "liblightsensor"

do_compile() {
    ${CC} ${CFLAGS} ${LDFLAGS} -o lightsensor-consumer ${S}/consumer.c -llightsensor
}

do_install() {
    install -D -m 0755 lightsensor-consumer ${D}${bindir}/lightsensor-consumer
}
