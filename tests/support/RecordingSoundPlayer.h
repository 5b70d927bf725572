#pragma once

// Sound player double: keeps every sound it was asked to play with its volume.

#include "Platform/SoundPlayer.h"

#include <vector>

class RecordingSoundPlayer final : public SoundPlayer {
public:
    struct Played {
        QByteArray data;
        float volume;
    };
    void play(const QByteArray& wavData, float volume) override { played.push_back({wavData, volume}); }

    std::vector<Played> played;
};
