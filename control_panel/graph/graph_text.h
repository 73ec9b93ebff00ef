#pragma once
// Translation of the graph's own French texts, without Qt in the callers:
// the texts are marked with QT_TRANSLATE_NOOP so the translation tools find
// them, and GraphTr looks them up in the loaded English module.
#include <string>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace zarvik {

// The text in the interface language (context "Tgraphex").
std::string GraphTr(const char* french);

}  // namespace zarvik
