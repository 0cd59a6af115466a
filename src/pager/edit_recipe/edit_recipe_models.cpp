/*
 * Tells QML how to read the rows of the editor's ingredient and step lists. Each constructor hands
 * the base class a table that pairs a role name with a function taking that value out of a row.
 * Delegates refer to these role strings, so renaming one here means renaming it in QML too.
 */
#include "pager/edit_recipe/edit_recipe_models.h"

// The row's `index` goes out as `lineIndex`, which keeps it clear of the `index` QML views give a
// delegate themselves.
EditFoodModel::EditFoodModel(QObject* parent)
    : ValueListModel<EditFoodRow>({{"key", [](const EditFoodRow& r) { return QVariant(r.key); }},
                                   {"amountKey", [](const EditFoodRow& r) { return QVariant(r.amountKey); }},
                                   {"isGroup", [](const EditFoodRow& r) { return QVariant(r.isGroup); }},
                                   {"name", [](const EditFoodRow& r) { return QVariant(r.name); }},
                                   {"amount", [](const EditFoodRow& r) { return QVariant(r.amount); }},
                                   {"lineIndex", [](const EditFoodRow& r) { return QVariant(r.index); }},
                                   {"last", [](const EditFoodRow& r) { return QVariant(r.last); }}},
                                  parent) {}

// `picture` is empty for a step without one, so a delegate has to test for the empty string.
EditStepModel::EditStepModel(QObject* parent)
    : ValueListModel<EditStepRow>({{"key", [](const EditStepRow& r) { return QVariant(r.key); }},
                                   {"text", [](const EditStepRow& r) { return QVariant(r.text); }},
                                   {"picture", [](const EditStepRow& r) { return QVariant(r.picture); }},
                                   {"stepIndex", [](const EditStepRow& r) { return QVariant(r.index); }},
                                   {"last", [](const EditStepRow& r) { return QVariant(r.last); }}},
                                  parent) {}
