#pragma once

// The pop-up with which the user adds applications to a mode: the installed applications, each
// once, sorted, with their icons. Choosing one, the first included, adds its name to the end of
// the mode's applications (saved through the working copy) unless it is there already; the pop-up
// then waits for the next choice. The list is read when the picker is made. Main thread.

#include "Platform/Workspace.h"

#include <QWidget>
#include <memory>
#include <vector>

class ModeWorkingCopy;
class QComboBox;

class AppSelectionPicker : public QWidget {
    Q_OBJECT
public:
    // Without a workspace the picker offers nothing.
    AppSelectionPicker(ModeWorkingCopy& mode, const std::shared_ptr<Workspace>& workspace,
                       QWidget* parent = nullptr);

    QComboBox* popUp() const { return popUp_; }
    const std::vector<InstalledApplication>& choices() const { return choices_; }
    void choose(int index);

private:
    ModeWorkingCopy& mode_;
    std::vector<InstalledApplication> choices_;
    QComboBox* popUp_;
};
