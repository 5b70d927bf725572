#pragma once

// The question both mode pages ask before a mode starts to send recordings or dictated text to a
// cloud provider it did not send them to before: "Use a cloud model?", naming the provider and
// what goes there, with "Use Cloud Model" and "Cancel". Window-modal over the page, deleted once
// answered; the caller opens it.

#include "Views/ModeEditor/ModeChoiceRules.h"

#include <QMessageBox>
#include <functional>

// `answered` gets true for "Use Cloud Model", false for "Cancel" or a question closed otherwise.
QMessageBox* makeCloudQuestion(const CloudUse& use, QWidget* parent,
                               std::function<void(bool agreed)> answered);
