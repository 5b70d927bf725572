#include "Views/ModeEditor/CreateModeView.h"

CreateModeView::CreateModeView(ModeManager& modeManager, QWidget* parent)
    : QDialog(parent), modeManager_(modeManager) {}
