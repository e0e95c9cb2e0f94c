// Reads arbitrary bytes as a file name a project stores and a destination root ("name\nroot"):
// where the project copy would write that file. A name it accepts never leads outside the
// root, whatever its "..", slashes or network prefix.

#include "project/ProjectCopy.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const qsizetype cut = text.indexOf(QLatin1Char('\n'));
  const QString name = cut < 0 ? text : text.left(cut);
  QString root = cut < 0 ? QString() : text.mid(cut + 1);
  // The copy's root is an absolute folder ending with '/'.
  root = QDir::cleanPath(QStringLiteral("/dest/") + root);
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  QString folder;
  if (!ProjectCopyTargetFolder(name, root, folder)) return 0;
  const QString target = QDir::cleanPath(root + folder + QStringLiteral("f"));
  if (!target.startsWith(root)) __builtin_trap();
  return 0;
}
