#pragma once

// Keeps a window's frame (its place and size) in the user defaults under the window's name, as
// {"x", "y", "width", "height"} in the key "windowFrame.<name>", and puts the window back there
// when it is made again, as long as that frame still lies on one of the screens; else the window
// opens centred at its default size (no larger than the screen). The frame is written when the
// window is hidden and shortly after each move or resize while it is shown; a maximised or
// minimised window keeps the frame it had before. Main thread; owned by the window.

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <optional>

class QWidget;

class WindowFrameMemory : public QObject {
    Q_OBJECT
public:
    WindowFrameMemory(QWidget& window, const QString& name, QSize defaultSize);

    // Places the window at its remembered frame, else at the default; call before showing it.
    void restore();
    // Writes the window's current frame now; false when the defaults could not be written.
    bool save();

    QString key() const;
    // The frame stored under `name`, when there is a well-formed one.
    static std::optional<QRect> storedFrame(const QString& name);
    // Whether the frame lies wholly inside one screen's available area, at no less than the
    // window's minimum size.
    static bool fitsOnAScreen(const QRect& frame, QSize minimumSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QString name_;
    QSize defaultSize_;
    QTimer pendingSave_;
};
