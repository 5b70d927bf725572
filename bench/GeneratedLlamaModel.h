#pragma once

// A larger language model for the benchmarks when no trained one is named: the llama
// architecture with the stories model's vocabulary and tokenizer, 12 layers of width 1024 and
// weights drawn from a fixed seed, quantised to 8 bits (about 160 MB, some 150 million
// parameters). Its text is meaningless, but each generated token costs what it costs in a trained
// model of that shape. The end-of-text token's output row is zero, so greedy generation never
// ends early.

#include <QString>

namespace GeneratedLlamaModel {

// Writes the model to `path` unless a file from an earlier run is there; false when it cannot.
bool ensure(const QString& storiesModelPath, const QString& path);

} // namespace GeneratedLlamaModel
