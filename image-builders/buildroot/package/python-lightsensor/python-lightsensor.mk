################################################################################
#
# python-lightsensor
#
################################################################################

# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
PYTHON_LIGHTSENSOR_VERSION = 1.1.0
# The binding is the python/ directory of the checkout that holds this
# tree, as liblightsensor is the checkout itself.
PYTHON_LIGHTSENSOR_SITE = $(BR2_EXTERNAL_LIGHTSENSOR_PATH)/../..
PYTHON_LIGHTSENSOR_SITE_METHOD = local
PYTHON_LIGHTSENSOR_SUBDIR = python
PYTHON_LIGHTSENSOR_SETUP_TYPE = setuptools
PYTHON_LIGHTSENSOR_LICENSE = MIT
PYTHON_LIGHTSENSOR_LICENSE_FILES = LICENSE

$(eval $(python-package))
