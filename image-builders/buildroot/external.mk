# SPDX-FileCopyrightText: 2026 The liblightsensor developers
# SPDX-License-Identifier: MIT
include $(sort $(wildcard $(BR2_EXTERNAL_LIGHTSENSOR_PATH)/package/*/*.mk))
