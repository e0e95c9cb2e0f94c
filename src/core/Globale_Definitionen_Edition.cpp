/*
 * Keeps the process-wide edition in one atomic that threads may read at any time; it is Server
 * until SetEdition runs, and both texts follow it at each call.
 */
#include "core/Globale_Definitionen_Edition.h"

#include <atomic>

namespace {
std::atomic<TEdition> g_Edition{TEdition::Server};
}

void SetEdition(TEdition edition) { g_Edition.store(edition); }
TEdition GetEdition() { return g_Edition.load(); }

QString EditionWord() {
  return GetEdition() == TEdition::Server ? QStringLiteral("server") : QStringLiteral("dedovodedada");
}

QString EditionName() {
  return GetEdition() == TEdition::Server ? QStringLiteral("lumaVISO server")
                                          : QStringLiteral("lumaVISO professional");
}
