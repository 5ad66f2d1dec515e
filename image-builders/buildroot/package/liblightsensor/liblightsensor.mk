################################################################################
#
# liblightsensor
#
################################################################################

# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT

LIBLIGHTSENSOR_VERSION = 1.1.0
# This tree lives in the project's checkout and builds it (two directories
# up from the tree). A tree of its own would fetch a release instead.
LIBLIGHTSENSOR_SITE = $(BR2_EXTERNAL_LIGHTSENSOR_PATH)/../..
LIBLIGHTSENSOR_SITE_METHOD = local
LIBLIGHTSENSOR_LICENSE = MIT
LIBLIGHTSENSOR_LICENSE_FILES = LICENSE
LIBLIGHTSENSOR_INSTALL_STAGING = YES

# cmake-package turns the tests off; the simulator is a development tool.
LIBLIGHTSENSOR_CONF_OPTS = -DLIGHTSENSOR_BUILD_SIMULATOR=OFF
ifeq ($(BR2_PACKAGE_LIBLIGHTSENSOR_TOOLS),y)
LIBLIGHTSENSOR_CONF_OPTS += -DLIGHTSENSOR_BUILD_TOOLS=ON
else
LIBLIGHTSENSOR_CONF_OPTS += -DLIGHTSENSOR_BUILD_TOOLS=OFF
endif

$(eval $(cmake-package))
