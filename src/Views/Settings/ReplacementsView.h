#pragma once

// The "Text Replacements" page: a header card (title, description, "Create Replacement" and the
// examples that "Show examples" reveals), then one row per stored replacement, newest first as
// created. A click on a row edits it, its context menu deletes it. The editor panel is laid over
// the page's right side with the rest dimmed; a click on the dimmed part closes it.

#include "Views/Settings/ReplacementsModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;
class ReplacementSheet;

// One stored replacement: the original and its replacement on one line each, and a chevron.
class ReplacementRow : public QWidget {
    Q_OBJECT
public:
    explicit ReplacementRow(const Replacement& replacement, QWidget* parent = nullptr);
    const Replacement& replacement() const { return replacement_; }

Q_SIGNALS:
    void clicked();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Replacement replacement_;
};

class ReplacementsView : public QWidget {
    Q_OBJECT
public:
    explicit ReplacementsView(SettingsManager& settings, QWidget* parent = nullptr);

    ReplacementsModel& model() { return model_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* examplesButton() const { return examplesButton_; }
    bool showsExamples() const;
    QList<ReplacementRow*> rows() const;
    ReplacementSheet* sheet() const { return sheet_; }
    bool isSheetShown() const;
    // The dimmed area around the panel; a click on it closes the panel.
    QWidget* dimmedArea() const { return overlay_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* headerCard();
    void refresh();
    void rebuildRows();

    ReplacementsModel model_;
    QPushButton* create_ = nullptr;
    QPushButton* examplesButton_ = nullptr;
    QWidget* examples_ = nullptr;
    QLabel* error_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<Replacement> shownReplacements_;
    QWidget* overlay_;
    ReplacementSheet* sheet_;
};
