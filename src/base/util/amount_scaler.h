#pragma once

#include <QString>

// The scaling of the amounts written in an ingredient line when a recipe is cooked for more
// or fewer servings: the amount pattern (RegUtil) finds them, StringScaler rewrites each.
class AmountScaler {
public:
  // Scales every amount in the text: multiplies by factor when isMultiply, else divides.
  // Text between the amounts stays as it is.
  static QString proportionReplaceAllMapped(const QString& text, bool isMultiply, double factor);
};
