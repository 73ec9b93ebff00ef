#pragma once
// Arithmetic on a graph's curves: the texts of the operation lines the
// "Maths" page builds, and their application, line by line and in order,
// each to the result of the ones before.
#include <functional>
#include <string>
#include <vector>

#include "control_panel/graph/graphex.h"

namespace zarvik {

// The entries of the page's lists.
std::string AxisXOperandEntry();            // "0. Axe X"
std::string ConstantOperandEntry();         // "0. Constante"
std::string CurveOperandEntry(int curve);   // "2. Y Courbe #2"
std::vector<std::string> OperationEntries(bool withFunction);  // "1. Multiplier par" ... "5. Fonction"
std::vector<std::string> FunctionNames();   // "Cos" ... "Liss21pts"

// The line for the chosen entries: left and right operands and operation as
// their list texts, the constant's text and the function's name.
std::string OperationLineText(const std::string& left, const std::string& operation, const std::string& right,
                              const std::string& constant, const std::string& function);

// Applies the lines in order to the graph's stored points. A line naming a
// curve that does not exist, whose operand curve does not exist, or whose
// result would not be a finite number where its inputs were, changes
// nothing and is reported through message; the next line follows.
void ApplyCurveOperations(Tgraphex& graph, const std::vector<std::string>& lines,
                          const std::function<void(const std::string&)>& message);

}  // namespace zarvik
