/*
 * Creates each provider as a function-local static: the first call builds it, and later calls
 * return a reference to the same object. This keeps the order of static initialisation across
 * source files from mattering, since Model's default members and the catalogue call these
 * functions while they are being built themselves. Code compares the `id` strings, so changing one
 * changes which models match that provider.
 */
#include "Models/IntelligenceProvider.h"

const IntelligenceProvider& IntelligenceProvider::local() {
    static const IntelligenceProvider provider{QStringLiteral("local"), QStringLiteral("Local"), QString()};
    return provider;
}

const IntelligenceProvider& IntelligenceProvider::parlavinetto() {
    static const IntelligenceProvider provider{QStringLiteral("parlavinetto"), QStringLiteral("parlavinetto"),
                                               QStringLiteral("api.parlavinetto.app")};
    return provider;
}

const IntelligenceProvider& IntelligenceProvider::groq() {
    static const IntelligenceProvider provider{QStringLiteral("groq"), QStringLiteral("Groq"),
                                               QStringLiteral("api.groq.com")};
    return provider;
}

const IntelligenceProvider& IntelligenceProvider::anthropic() {
    static const IntelligenceProvider provider{QStringLiteral("anthropic"), QStringLiteral("Anthropic"),
                                               QStringLiteral("api.anthropic.com")};
    return provider;
}

const IntelligenceProvider& IntelligenceProvider::deepgram() {
    static const IntelligenceProvider provider{QStringLiteral("deepgram"), QStringLiteral("Deepgram"),
                                               QStringLiteral("api.deepgram.com")};
    return provider;
}

const IntelligenceProvider& IntelligenceProvider::openai() {
    static const IntelligenceProvider provider{QStringLiteral("openai"), QStringLiteral("OpenAI"),
                                               QStringLiteral("api.openai.com")};
    return provider;
}

const IntelligenceProvider& IntelligenceProvider::ollama() {
    // The id differs from "local", so Model::isCloud() is true for such a model although the host
    // is this machine.
    static const IntelligenceProvider provider{QStringLiteral("ollama"), QStringLiteral("Ollama"),
                                               QStringLiteral("localhost:11434")};
    return provider;
}

const std::vector<IntelligenceProvider>& IntelligenceProvider::providers() {
    // The list holds copies, so match an entry by `id` and not by its address.
    static const std::vector<IntelligenceProvider> list{parlavinetto(), openai()};
    return list;
}
