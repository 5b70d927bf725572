/*
 * Turns an example into JSON whose keys stay in the order id, input, output.
 */
#include "Modes/PromptExample.h"

nlohmann::ordered_json PromptExample::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id.toString(QUuid::WithoutBraces).toUpper().toStdString();
    json["input"] = input.toStdString();
    json["output"] = output.toStdString();
    return json;
}
