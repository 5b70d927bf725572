#pragma once

// The services that host language and speech models. Every decision compares providers by `id`
// only (exact, case-sensitive); names and hosts never decide anything. The values are fixed
// constants, created once and safe to read from any thread.

#include <QString>
#include <vector>

struct IntelligenceProvider {
    QString id;
    QString name;
    QString host; // host[:port], no scheme, no path; empty for the local provider

    bool isSameProvider(const IntelligenceProvider& other) const { return id == other.id; }

    static const IntelligenceProvider& local();
    static const IntelligenceProvider& parlavinetto();
    static const IntelligenceProvider& groq();
    static const IntelligenceProvider& anthropic();
    static const IntelligenceProvider& deepgram();
    static const IntelligenceProvider& openai();
    static const IntelligenceProvider& ollama();

    // The maker's service and OpenAI, in this order.
    static const std::vector<IntelligenceProvider>& providers();
};

// One model of a provider.
struct IntelligenceModel {
    QString id;
    QString name;
};
