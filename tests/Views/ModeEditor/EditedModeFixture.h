#pragma once

// A mode on disk in a temporary application folder, the real mode manager over it and the
// editor's working copy of the mode; `file()` is what the mode's file holds now.

#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"
#include "support/ScriptedAxManager.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

class EditedModeFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(base.path()));
        ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/parlavinetto/modes")));
        Mode mode;
        mode.key = QStringLiteral("email");
        mode.name = QStringLiteral("Email");
        prepare(mode);
        ASSERT_TRUE(manager.saveMode(mode));
        copy = std::make_unique<ModeWorkingCopy>(manager, mode);
    }

    // The mode as first written; override to start from another one.
    virtual void prepare(Mode& mode) { (void)mode; }

    QString filePath() const { return base.path() + QStringLiteral("/parlavinetto/modes/email.json"); }
    nlohmann::json file() const {
        return nlohmann::json::parse(TestFiles::readFile(filePath()).toStdString(), nullptr, false);
    }
    std::vector<std::string> exampleInputs() const {
        std::vector<std::string> inputs;
        const nlohmann::json stored = file();
        for (const auto& example : stored["promptExamples"]) {
            inputs.push_back(example.value("input", ""));
        }
        return inputs;
    }

    QTemporaryDir base;
    ModelManager models;
    ScriptedAxManager ax;
    ModeManager manager{models, ax, nullptr};
    std::unique_ptr<ModeWorkingCopy> copy;
};
