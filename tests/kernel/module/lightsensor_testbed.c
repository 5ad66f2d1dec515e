// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: GPL-2.0-only
/*
 * The device's light sensor and status LED, for testing liblightsensor on a
 * real kernel without the hardware:
 *
 *  - buses I2C adapters, numbered 0 to buses-1, on which every 7-bit address
 *    answers as an emulated sensor chip with three 16-bit registers (SMBus
 *    word access, e.g. from /dev/i2c-N through i2c-dev):
 *      0x00 DATA      the light reading
 *      0x01 DATA_ALT  a second light level
 *      0x02 MODE      bit 0 set: reads of DATA alternate DATA, DATA_ALT,
 *                     DATA, ... (a flickering lamp)
 *  - the I2C driver "isl29033", bound to devices of that name made through
 *    an adapter's new_device file. Each bound device gets a read-only
 *    data_raw, DATA as "%d\n", and data_raw_produced, how many times the
 *    text of data_raw has been produced.
 *  - the platform device "leds" with the LED class device "status:green",
 *    maximum brightness 255.
 *
 * With builtin=1 the driver is registered without an owner, as a driver
 * built into the kernel is, so its directory has no "module" link.
 */
#include <linux/atomic.h>
#include <linux/device.h>
#include <linux/i2c.h>
#include <linux/leds.h>
#include <linux/module.h>
#include <linux/platform_device.h>
#include <linux/slab.h>
#include <linux/sysfs.h>
#include <linux/version.h>

#define TESTBED_MAX_BUSES 16
#define CHIP_ADDRESSES 128 /* 7-bit addressing */

enum chip_register {
	REG_DATA,
	REG_DATA_ALT,
	REG_MODE,
	CHIP_REGISTERS,
};

#define MODE_FLICKER 0x1

static unsigned int buses = 4;
module_param(buses, uint, 0444);
MODULE_PARM_DESC(buses, "number of I2C adapters (1-16)");

static bool builtin;
module_param(builtin, bool, 0444);
MODULE_PARM_DESC(builtin, "register the driver without an owner, like a built-in driver");

/* --- the emulated chips and their buses --------------------------------- */

struct chip {
	u16 regs[CHIP_REGISTERS];
	bool alt_next; /* flicker mode: DATA_ALT is read next */
};

struct testbed_bus {
	struct i2c_adapter adapter;
	struct chip chips[CHIP_ADDRESSES];
};

static struct testbed_bus *testbed_buses[TESTBED_MAX_BUSES];

static u16 chip_read(struct chip *chip, u8 reg)
{
	if (reg == REG_DATA && (chip->regs[REG_MODE] & MODE_FLICKER)) {
		if (chip->alt_next)
			reg = REG_DATA_ALT;
		chip->alt_next = !chip->alt_next;
	}
	return chip->regs[reg];
}

/* The I2C core serialises transfers on an adapter, so chips need no lock. */
static int testbed_smbus_xfer(struct i2c_adapter *adapter, u16 addr, unsigned short flags,
			      char read_write, u8 command, int size, union i2c_smbus_data *data)
{
	struct testbed_bus *bus = i2c_get_adapdata(adapter);
	struct chip *chip;

	if (size != I2C_SMBUS_WORD_DATA || (flags & I2C_CLIENT_TEN) || addr >= CHIP_ADDRESSES)
		return -EOPNOTSUPP;
	if (command >= CHIP_REGISTERS)
		return -ENXIO;
	chip = &bus->chips[addr];
	if (read_write == I2C_SMBUS_READ) {
		data->word = chip_read(chip, command);
	} else {
		chip->regs[command] = data->word;
		chip->alt_next = false;
	}
	return 0;
}

static u32 testbed_functionality(struct i2c_adapter *adapter)
{
	return I2C_FUNC_SMBUS_WORD_DATA;
}

static const struct i2c_algorithm testbed_algorithm = {
	.smbus_xfer = testbed_smbus_xfer,
	.functionality = testbed_functionality,
};

static int add_bus(unsigned int nr)
{
	struct testbed_bus *bus = kzalloc(sizeof(*bus), GFP_KERNEL);
	int err;

	if (!bus)
		return -ENOMEM;
	bus->adapter.owner = THIS_MODULE;
	bus->adapter.algo = &testbed_algorithm;
	bus->adapter.nr = nr;
	snprintf(bus->adapter.name, sizeof(bus->adapter.name), "lightsensor testbed %u", nr);
	i2c_set_adapdata(&bus->adapter, bus);
	err = i2c_add_numbered_adapter(&bus->adapter);
	if (err) {
		kfree(bus);
		return err;
	}
	testbed_buses[nr] = bus;
	return 0;
}

static void remove_buses(void)
{
	unsigned int nr;

	for (nr = 0; nr < TESTBED_MAX_BUSES; nr++) {
		if (!testbed_buses[nr])
			continue;
		i2c_del_adapter(&testbed_buses[nr]->adapter);
		kfree(testbed_buses[nr]);
		testbed_buses[nr] = NULL;
	}
}

/* --- the sensor driver -------------------------------------------------- */

struct sensor {
	struct i2c_client *client;
	atomic_t produced;
};

static ssize_t data_raw_show(struct device *dev, struct device_attribute *attr, char *buf)
{
	struct sensor *sensor = dev_get_drvdata(dev);
	s32 value = i2c_smbus_read_word_data(sensor->client, REG_DATA);

	if (value < 0)
		return value;
	atomic_inc(&sensor->produced);
	return sysfs_emit(buf, "%d\n", value);
}
static DEVICE_ATTR_RO(data_raw);

static ssize_t data_raw_produced_show(struct device *dev, struct device_attribute *attr, char *buf)
{
	struct sensor *sensor = dev_get_drvdata(dev);

	return sysfs_emit(buf, "%d\n", atomic_read(&sensor->produced));
}
static DEVICE_ATTR_RO(data_raw_produced);

static struct attribute *sensor_attrs[] = {
	&dev_attr_data_raw.attr,
	&dev_attr_data_raw_produced.attr,
	NULL,
};
ATTRIBUTE_GROUPS(sensor);

static int sensor_probe(struct i2c_client *client)
{
	struct sensor *sensor = devm_kzalloc(&client->dev, sizeof(*sensor), GFP_KERNEL);

	if (!sensor)
		return -ENOMEM;
	sensor->client = client;
	atomic_set(&sensor->produced, 0);
	i2c_set_clientdata(client, sensor);
	return 0;
}

static const struct i2c_device_id sensor_ids[] = { { "isl29033", 0 }, {} };
MODULE_DEVICE_TABLE(i2c, sensor_ids);

static struct i2c_driver sensor_driver = {
	.driver = {
		.name = "isl29033",
		.dev_groups = sensor_groups,
	},
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
	.probe = sensor_probe, /* the one-argument probe took this name in 6.3 */
#else
	.probe_new = sensor_probe,
#endif
	.id_table = sensor_ids,
};

/* --- the status LED ----------------------------------------------------- */

static struct platform_device *leds_device;

/* No hardware behind it: the LED class keeps the brightness itself. */
static void status_led_set(struct led_classdev *led, enum led_brightness brightness)
{
}

static struct led_classdev status_led = {
	.name = "status:green",
	.max_brightness = 255,
	.brightness_set = status_led_set,
};

static int add_status_led(void)
{
	int err;

	leds_device = platform_device_register_simple("leds", PLATFORM_DEVID_NONE, NULL, 0);
	if (IS_ERR(leds_device))
		return PTR_ERR(leds_device);
	err = led_classdev_register(&leds_device->dev, &status_led);
	if (err) {
		platform_device_unregister(leds_device);
		return err;
	}
	return 0;
}

static void remove_status_led(void)
{
	led_classdev_unregister(&status_led);
	platform_device_unregister(leds_device);
}

/* --- the module --------------------------------------------------------- */

static int __init testbed_init(void)
{
	unsigned int nr;
	int err;

	if (buses < 1 || buses > TESTBED_MAX_BUSES)
		return -EINVAL;
	for (nr = 0; nr < buses; nr++) {
		err = add_bus(nr);
		if (err)
			goto fail_buses;
	}
	err = add_status_led();
	if (err)
		goto fail_buses;
	err = i2c_register_driver(builtin ? NULL : THIS_MODULE, &sensor_driver);
	if (err)
		goto fail_led;
	return 0;

fail_led:
	remove_status_led();
fail_buses:
	remove_buses();
	return err;
}

static void __exit testbed_exit(void)
{
	i2c_del_driver(&sensor_driver);
	remove_status_led();
	remove_buses();
}

module_init(testbed_init);
module_exit(testbed_exit);

MODULE_DESCRIPTION("Emulated light sensor, I2C buses and status LED for liblightsensor's tests");
MODULE_LICENSE("GPL");
