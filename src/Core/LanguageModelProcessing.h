#pragma once

// The language-model side of a finished dictation, provided by the post-processing and
// installed in the application delegate. Without it, dictations whose mode asks for a language
// model are finished with their transcript.

#include "Models/Model.h"
#include "Modes/Mode.h"

class LanguageModelProcessing {
public:
    virtual ~LanguageModelProcessing() = default;
    // Loads the on-device model for the coming dictation; runs off the main thread and waits.
    virtual void loadLocalModel(const Model& model) = 0;
    // Rewrites the transcript with the model and finishes the dictation (state `complete`, the
    // answer delivered and written to the metadata). Called on the main thread.
    virtual void process(const Mode& mode, const Model& model) = 0;
};
