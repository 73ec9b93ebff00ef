/*
 * Translates through QCoreApplication, which returns the French text itself when none is found.
 */
#include "control_panel/graph/graph_text.h"

#include <QCoreApplication>

namespace zarvik {

std::string GraphTr(const char* french) { return QCoreApplication::translate("Tgraphex", french).toStdString(); }

}  // namespace zarvik
