#pragma once

// A padded panel on a faint rounded background with a thin border drawn inside its bounds:
// the card under each section title of a settings-like page, also used by other windows for a
// block of related content. Rows are added to contentLayout(). Colours come from the palette.

#include <QFrame>
#include <QVBoxLayout>

class SettingsCard : public QFrame {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return layout_; }

    static constexpr int padding = 12;
    static constexpr qreal cornerRadius = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};
