#pragma once

// The placeholders of prompt texts and the tags around a model's answer. A placeholder is matched
// literally and case-sensitively.

#include <QString>

namespace PromptPlaceholder {
inline const QString prompt = QStringLiteral("{{ PROMPT }}");
inline const QString input = QStringLiteral("{{ INPUT }}");
inline const QString examples = QStringLiteral("{{ EXAMPLES }}");
inline const QString exampleInput = QStringLiteral("{{ EXAMPLE_INPUT }}");
inline const QString exampleOutput = QStringLiteral("{{ EXAMPLE_OUTPUT }}");
inline const QString context = QStringLiteral("{{ CONTEXT }}");
inline const QString selectionContext = QStringLiteral("{{ SELECTION_CONTEXT }}");
inline const QString applicationContext = QStringLiteral("{{ PV_APPLICATION_CONTEXT }}");
inline const QString userMessage = QStringLiteral("{{ PV_USER_MESSAGE }}");
inline const QString instructions = QStringLiteral("{{ PV_INSTRUCTIONS }}");
inline const QString responseContentOpenTag = QStringLiteral("<pv_response_content>");
inline const QString responseContentCloseTag = QStringLiteral("</pv_response_content>");
} // namespace PromptPlaceholder
