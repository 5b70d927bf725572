#include "Views/ModeEditor/ParlaModeEditView.h"

ParlaModeEditView::ParlaModeEditView(ModeEditorContext context, QWidget* parent)
    : QWidget(parent), context_(context) {}
