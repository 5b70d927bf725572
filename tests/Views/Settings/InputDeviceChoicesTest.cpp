/*
 * Checks, case by case, the list of entries made from the connected inputs, the chosen device's id
 * and the name last known for it. An entry pairs the text to show with the device's id, so the
 * text can change with the circumstances while the id stays the same. The cases share only the
 * constant devices.
 */
#include "Views/Settings/InputDeviceChoices.h"

#include <gtest/gtest.h>

namespace {

TEST(InputDeviceChoices, EveryInputByItsNameTwinsByTheirDevicesAndAnAbsentChoiceAsNotConnected) {
    const AudioDevice mic{1, QStringLiteral("Built-in Microphone"), QStringLiteral("mic")};
    const AudioDevice usbA{2, QStringLiteral("USB Audio"), QStringLiteral("usb-a")};
    const AudioDevice usbB{3, QStringLiteral("USB Audio"), QStringLiteral("usb-b")};
    // Without a description, the device's id serves as its text.
    const AudioDevice unnamed{4, QString(), QStringLiteral("hw-4")};
    using Choices = std::vector<InputDeviceChoice>;
    // An absent choice is added at the end under lastName, as in "USB Audio (not connected)", or
    // under its id if that is empty. An empty selection adds nothing.
    const struct {
        const char* what;
        std::vector<AudioDevice> devices;
        QString selected;
        QString lastName;
        Choices expected;
    } cases[] = {
        {"nothing chosen yet", {mic}, QString(), QString(), Choices{{"Built-in Microphone", "mic"}}},
        {"the choice connected",
         {mic, usbA},
         "usb-a",
         "USB Audio",
         Choices{{"Built-in Microphone", "mic"}, {"USB Audio", "usb-a"}}},
        {"the choice unplugged",
         {mic},
         "usb-a",
         "USB Audio",
         Choices{{"Built-in Microphone", "mic"}, {"USB Audio (not connected)", "usb-a"}}},
        {"unplugged, its name never seen",
         {mic},
         "usb-a",
         QString(),
         Choices{{"Built-in Microphone", "mic"}, {"usb-a (not connected)", "usb-a"}}},
        {"two with one description",
         {usbA, usbB},
         "usb-b",
         "USB Audio",
         Choices{{"USB Audio (usb-a)", "usb-a"}, {"USB Audio (usb-b)", "usb-b"}}},
        {"a device without a description", {unnamed}, "hw-4", QString(), Choices{{"hw-4", "hw-4"}}},
        {"no devices at all",
         {},
         "mic",
         "Built-in Microphone",
         Choices{{"Built-in Microphone (not connected)", "mic"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inputDeviceChoices(c.devices, c.selected, c.lastName), c.expected) << c.what;
    }
}

} // namespace
