/*
 * Turns the connected inputs into picker entries, in the order given, and puts a stored choice
 * that matches none of them at the end. The result depends on the arguments alone.
 */
#include "Views/Settings/InputDeviceChoices.h"

#include <algorithm>

std::vector<InputDeviceChoice> inputDeviceChoices(const std::vector<AudioDevice>& devices,
                                                  const QString& selectedID,
                                                  const QString& lastSelectedName) {
    std::vector<InputDeviceChoice> choices;
    bool selectedConnected = false;
    for (const AudioDevice& device : devices) {
        const QString& name = device.name.isEmpty() ? device.uniqueID : device.name;
        // Two inputs described as "Mic" with the IDs a and b become "Mic (a)" and "Mic (b)"; one
        // without a description shows its bare ID.
        const bool shared = !device.name.isEmpty() &&
                            std::count_if(devices.begin(), devices.end(), [&](const AudioDevice& other) {
                                return other.name == device.name;
                            }) > 1;
        choices.push_back(
            {shared ? name + QStringLiteral(" (") + device.uniqueID + u')' : name, device.uniqueID});
        selectedConnected = selectedConnected || device.uniqueID == selectedID;
    }
    // An empty selected ID stands for no chosen device, so no entry is added.
    if (!selectedID.isEmpty() && !selectedConnected) {
        const QString& name = lastSelectedName.isEmpty() ? selectedID : lastSelectedName;
        choices.push_back({name + QStringLiteral(" (not connected)"), selectedID});
    }
    return choices;
}
