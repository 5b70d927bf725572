#pragma once

// Where model files come from (the program's installed copies, a model hub, the maker's
// file server) and where CoreML model folders go. Both base addresses are
// settings (absolute addresses ending with "/"; a missing "/" is added), so that a mirror or a
// test server can stand in. The hub address is read when the catalogue is first built; the
// file-server address at every use.

#include "Platform/UserDefaults.h"

#include <QString>

namespace ModelSourceKeys {
// The public model hub: base, then "owner/repository", "/resolve/main/", file, "?download=true".
inline const DefaultsKey<QString> modelHubAddress{"modelHubAddress",
                                                  QStringLiteral("https://huggingface.co/")};
// The maker's model-file server: base, then the model's file name.
inline const DefaultsKey<QString> modelFileServerAddress{"modelFileServerAddress",
                                                         QStringLiteral("https://models.parlavinetto.app/")};
} // namespace ModelSourceKeys

namespace ModelSources {
// The repository of CoreML model folders, as two path components (owner and name).
inline const QString coreMLModelRepository = QStringLiteral("parlavinetto/whisper-coreml");

QString fileServerBase();
QString hubFileAddress(const QString& repository, const QString& fileName);
// The relative path of the CoreML model folder below the support folder.
QString coreMLModelsRelativePath();
// Where the program's own copies of models are installed with it ("share/parlavinetto" beside
// the folder of the executable), each under the model's file name.
QString installedModelsFolder();
} // namespace ModelSources
