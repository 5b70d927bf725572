#pragma once

// The entries of the audio page's device picker: one per input of the sound server, named by its
// description, and by its description and its device name where two inputs share a description;
// a stored choice that is not connected stays listed, as "<its name> (not connected)", while
// recordings use the default input. The name of such a choice is the one it last had.

#include "Audio/AudioManager.h"

#include <QString>
#include <vector>

struct InputDeviceChoice {
    QString label;
    QString uniqueID;

    bool operator==(const InputDeviceChoice&) const = default;
};

std::vector<InputDeviceChoice> inputDeviceChoices(const std::vector<AudioDevice>& devices,
                                                  const QString& selectedID, const QString& lastSelectedName);
