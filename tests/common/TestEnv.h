#pragma once
// Shared test set-up: every test program runs with HOME, the XDG folders and the runtime
// folder pointed at one private temporary folder, so no test touches the user's own files.

#include <QString>

namespace lvtest {

// The temporary HOME of this test program (created by the test main, removed at exit).
QString HomeDir();

// A fresh, empty folder below HomeDir() for one test.
QString NewTempDir(const QString& hint = QStringLiteral("t"));

// Path of a file in tests/fixtures/.
QString Fixture(const QString& name);

// Writes bytes to a file, creating folders; returns false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace lvtest
