#pragma once

// The entries of the settings window's sidebar: a stable id (the selection), the name shown in
// the row and as the page's title, and the symbol of its icon square. Seven are pages; "history"
// opens the recording-history window instead. The records are fixed for the life of the process.

#include <QColor>
#include <QString>
#include <vector>

struct SettingsViewTab {
    QString id;
    QString name;
    QString icon;
    QColor color = QColor(Qt::black);

    bool operator==(const SettingsViewTab&) const = default;

    static const SettingsViewTab& modes();
    static const SettingsViewTab& models();
    static const SettingsViewTab& configuration();
    static const SettingsViewTab& replacements();
    static const SettingsViewTab& vocabulary();
    static const SettingsViewTab& audio();
    static const SettingsViewTab& about();
    static const SettingsViewTab& history();

    // The page tabs, in the order the title is looked up: modes, models, replacements,
    // vocabulary, configuration, audio, about.
    static const std::vector<SettingsViewTab>& pageTabs();
    // The page tab with the id; the Modes tab when no page carries it.
    static const SettingsViewTab& tabWithID(const QString& id);
};

// Identity is the id alone.
size_t qHash(const SettingsViewTab& tab, size_t seed = 0);
