#pragma once

// "Activate when using": the applications and websites that switch a mode on, each change saved
// through the working copy.

#include <QWidget>

class ModeWorkingCopy;

class ActivationView : public QWidget {
    Q_OBJECT
public:
    explicit ActivationView(ModeWorkingCopy& mode, QWidget* parent = nullptr);

private:
    ModeWorkingCopy& mode_;
};
