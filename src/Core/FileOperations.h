#pragma once

// Small file operations shared by every part that stores files. Paths are absolute QStrings.
// Deleting never follows symbolic links: a link is removed, not what it points to.

#include "Foundation/Result.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// Whether `name` can only name an entry directly in a folder: not empty, not "." or "..", and
// without a slash or NUL.
bool isSinglePathComponent(const QString& name);

// True when anything, a dangling symbolic link included, exists at the path.
bool pathExists(const QString& path);

// Creates the folder with its missing parents.
Result<void, QString> createFolder(const QString& path);

// Moves a file or folder; across file systems it copies, then removes the original.
Result<void, QString> moveItem(const QString& from, const QString& to);

// Writes the value as indented JSON, members in their stored order, replacing the file atomically.
Result<void, QString> saveJSON(const nlohmann::ordered_json& value, const QString& path);

// Removes a file or a whole folder; failures are reported and logged ("Could not delete file: ").
bool deleteFile(const QString& path);

// The folder's direct entries as full paths, sorted, hidden names (starting with ".") left out.
// A folder that cannot be read is reported and logged, and lists as empty.
QStringList contentsOfDirectory(const QString& folder);
