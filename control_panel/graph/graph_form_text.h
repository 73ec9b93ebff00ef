#pragma once
// The graph window's own French texts in the interface language (context
// "TGraphexForm"); callers mark them with QT_TRANSLATE_NOOP so the
// translation tools find them.
#include <QCoreApplication>

#include <string>

namespace zarvik {

inline std::string FormTr(const char* french) {
    return QCoreApplication::translate("TGraphexForm", french).toStdString();
}

}  // namespace zarvik
