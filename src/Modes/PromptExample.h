#pragma once

// One worked example of a prompt: what the user dictated and what the model should make of it.
// Identified by `id` alone; two examples with the same texts are still two examples.

#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>

struct PromptExample {
    QUuid id = QUuid::createUuid();
    QString input;
    QString output;

    PromptExample() = default;
    PromptExample(QString input, QString output, QUuid id = QUuid::createUuid())
        : id(id), input(std::move(input)), output(std::move(output)) {}

    // {"id": "<UUID, upper case>", "input": ..., "output": ...}
    nlohmann::ordered_json toJson() const;
};
