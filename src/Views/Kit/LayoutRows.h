#pragma once

// Emptying a layout of rows that are built again from a list: each row is hidden at once and
// deleted later, because the click or menu that changed the list may come from one of them.

class QLayout;

void removeRowsLater(QLayout* layout);
