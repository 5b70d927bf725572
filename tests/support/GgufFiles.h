#pragma once

// Small GGUF files for the tests of what reads them, well-formed or damaged in one way.

#include <QByteArray>
#include <cstdint>

namespace GgufFiles {

// A GGUF file of version 3 with one key and one tensor of 32-bit floats, whose data are four
// floats. `valueType` is the GGUF type of the key's value (4: a 32-bit unsigned number, 12: a
// 64-bit float), `elements` the tensor's size.
QByteArray oneTensor(uint32_t valueType = 4, const QByteArray& key = "general.alignment",
                     uint64_t elements = 4);

} // namespace GgufFiles
