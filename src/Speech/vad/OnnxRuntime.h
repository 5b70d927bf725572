#pragma once

// onnxruntime's C++ interface, for every file of the program that uses it. The library is not
// linked: it is loaded when speech detection first needs it (loadOnnxRuntime), so that a program
// that has not detected speech yet carries none of it. Call loadOnnxRuntime() before any Ort::
// object is made.

#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>

// Loads the library once and hands its interface to the C++ wrappers; later calls return the
// first call's outcome at once. False, with the reason logged, when the library or its interface
// version cannot be had. Any thread.
bool loadOnnxRuntime();
