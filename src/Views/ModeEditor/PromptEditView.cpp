#include "Views/ModeEditor/PromptEditView.h"

PromptEditView::PromptEditView(ModeWorkingCopy& mode, QWidget* parent) : QWidget(parent), mode_(mode) {}
