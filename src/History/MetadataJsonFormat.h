#pragma once

// The text form of a recording's meta.json: indented by two spaces, one member or element per
// line, a space on each side of the colon, every "/" in a string escaped as "\/", other
// characters (non-ASCII included) as UTF-8. Member order is kept.

#include <QByteArray>
#include <nlohmann/json.hpp>

QByteArray formatMetadataJson(const nlohmann::ordered_json& value);
