#pragma once

// Why a local language model could not be made ready.
enum class LlamaError { couldNotInitializeContext };
