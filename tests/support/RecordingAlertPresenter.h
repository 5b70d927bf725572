#pragma once

// Alert presenter double: records every alert with the thread it was shown on, and answers with
// a chosen button at once.

#include "Platform/AlertPresenter.h"

#include <QThread>
#include <mutex>
#include <vector>

class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        AlertRequest request;
        QThread* thread;
    };

    void present(const AlertRequest& request, ChoiceHandler onChoice) override {
        int answer = -1;
        {
            std::lock_guard lock(mutex_);
            shown_.push_back({request, QThread::currentThread()});
            answer = answer_;
        }
        if (onChoice) {
            onChoice(answer);
        }
    }

    void answerWith(int buttonIndex) {
        std::lock_guard lock(mutex_);
        answer_ = buttonIndex;
    }

    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    int answer_ = 0;
};
