#pragma once

// The read-only panel beside the history detail that tells how a recording was made: its
// durations and date, the mode, models, language and options in force, and the prompt that went
// to the language model (selectable).

#include "History/Recording.h"

#include <QWidget>

class QVBoxLayout;
class SelectableTextView;

class RecordingMetadataView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingMetadataView(QWidget* parent = nullptr);

    void setRecording(const Recording& recording);

private:
    QVBoxLayout* recordingRows_;
    QVBoxLayout* configurationRows_;
    SelectableTextView* prompt_;
};
