#pragma once

#include <QString>

class MyDatabase;

// The recipe the editor stores when "+" opens it, empty until something is typed: the editor
// deletes it again when it is left empty, but a program killed meanwhile left an empty
// "未命名" recipe for good. Each such recipe is noted in the user's folder while its editor is
// open; the next session deletes a noted one that is still empty.
namespace NewRecipeJournal {

// The editor opened the new recipe (nothing happens before the user's folders are set).
void opened(const QString& uid);
// Its editor has closed, whatever became of it.
void closed(const QString& uid);
// At a session's start: deletes the noted recipes that are still empty, forgets the notes.
// Gives how many it deleted.
int removeLeft(MyDatabase& db);

}  // namespace NewRecipeJournal
