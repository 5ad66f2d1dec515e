// Until the simulator takes the device facts header: the old name.
#include "device_facts.h"
