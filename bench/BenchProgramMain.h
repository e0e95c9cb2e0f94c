#pragma once
// The main of a benchmark program that builds widgets: a private home for the program's folders,
// settings and log, an offscreen QApplication unless a platform is set, then the registered
// benchmarks. Start runs before them (false: stop with 1), End after them; 1 when one errored.

#include "BenchRunner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <string_view>

inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<bool()>& Start = {},
                               const std::function<void()>& End = {}) {
  QTemporaryDir home;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(var).toLower();
    QDir().mkpath(folder);
    qputenv(var, QFile::encodeName(var == std::string_view("HOME") ? home.path() : folder));
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv, Start, End);
}
