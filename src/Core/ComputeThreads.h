#pragma once

// How many threads one run of an engine's computation uses (a transcription, a language model's
// prompt and generation). Every step of such a run waits at barriers for all of its threads, so a
// thread that has no processor of its own holds up the others: the count never exceeds the
// processors this process may run on and that other work leaves idle, nor the physical cores, and
// a model whose step is small gains nothing from splitting it.
//
// readProcessors() reads the proc and sys file systems (affinity, CPU quota, core topology, the
// tasks ready to run) and takes about three milliseconds; call it off the main thread, before each
// run, so that the count follows the machine's load. Facts it cannot read count as the least
// (one processor, one core, no load besides the caller).

#include <QString>
#include <QtGlobal>

struct Processors {
    int online = 1;        // processors of the machine
    int usable = 1;        // those this process may run on (its affinity, its CPU quota)
    int physicalCores = 1; // distinct cores among the usable ones
    double runnable = 0;   // tasks of the whole machine ready to run, besides the caller
};

Processors readProcessors(const QString& root = QStringLiteral("/"));

namespace ComputeThreads {

// Weights a step must read per extra thread before that thread pays for its wait at the
// barriers. A language model's generation step reads each weight once, for one token; a
// transcription's encoder multiplies each weight with 1,500 frames of audio at once.
inline constexpr qint64 generationBytesPerThread = 16LL * 1024 * 1024;
inline constexpr qint64 transcriptionBytesPerThread = 4LL * 1024 * 1024;

// At most 8, two processors left to the rest of the program, no more than the physical cores, the
// idle share of the usable processors and one thread per `bytesPerThread` of the model's weights;
// at least 1.
int count(const Processors& processors, qint64 modelWeightBytes, qint64 bytesPerThread);

// count(readProcessors(), modelWeightBytes, bytesPerThread); 1 without reading the machine when
// the model alone allows no more.
int forModel(qint64 modelWeightBytes, qint64 bytesPerThread);

} // namespace ComputeThreads
