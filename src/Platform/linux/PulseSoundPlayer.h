#pragma once

// Sound effects through the sound server's simple playback interface, each on a worker thread
// of the player's own pool (the destructor waits for sounds still playing).

#include "Platform/SoundPlayer.h"

#include <QThreadPool>

class PulseSoundPlayer final : public SoundPlayer {
public:
    PulseSoundPlayer();
    ~PulseSoundPlayer() override;

    void play(const QByteArray& wavData, float volume) override;

private:
    QThreadPool pool_;
};
