# SPDX-License-Identifier: MIT
include $(sort $(wildcard $(BR2_EXTERNAL_LIGHTSENSOR_PATH)/package/*/*.mk))
