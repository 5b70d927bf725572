#include "Views/ModeEditor/ActivationView.h"

ActivationView::ActivationView(ModeWorkingCopy& mode, QWidget* parent) : QWidget(parent), mode_(mode) {}
