#pragma once

// A one-line text that asks for its whole width where there is room and ends in "…" where there
// is not (a long mode name in the list, a prompt editor's title), without growing beyond its
// text; the whole text is the tooltip. Plain text.

#include "Views/Kit/ElidedLabel.h"

class FittedLabel final : public ElidedLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideRight,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
