#pragma once

// The list of the user's modes on the Modes tab: one card per mode with its name, its voice model
// and language, the "ACTIVE" mark on the active mode and the application's icon on the special
// Parla mode; a name or line too long for the card ends in "…". A click on a card (or Space on
// it) reports that mode; the list changes no mode. It is built again when what it shows changed:
// a mode written or deleted, a model downloaded or removed, and by rebuild().

#include "Core/NotificationCenter.h"
#include "Modes/Mode.h"
#include "Views/ModeEditor/ModeListEntries.h"

#include <QAbstractButton>
#include <QWidget>

class ModeManager;
class ModelManager;
class QVBoxLayout;

class ModeList : public QWidget {
    Q_OBJECT
public:
    ModeList(ModeManager& modeManager, ModelManager& modelManager, QWidget* parent = nullptr);

    void rebuild();
    // The cards, top to bottom; each one's accessible name is its mode's name.
    QList<QAbstractButton*> rows() const;

Q_SIGNALS:
    void selected(const Mode& mode);

private:
    ModeManager& modeManager_;
    ModelManager& modelManager_;
    QVBoxLayout* rows_;
    std::vector<ModeListEntry> shown_;
    Observation modeStateObservation_;
};

// The active mark: a green dot and "ACTIVE" on a darker rounded patch.
class ActiveModeMark : public QWidget {
    Q_OBJECT
public:
    explicit ActiveModeMark(QWidget* parent = nullptr);

    // Black at 0.2 on a dark window, at 0.1 on a light one.
    static qreal backgroundOpacity(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};
