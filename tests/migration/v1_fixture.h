/*
 * Lays a small recipe installation on disk for migration tests. build() makes the folders and
 * pictures first, then creates the SQLite database and fills its recipe table through one prepared
 * statement used again for each row. With withRecipeTable false it stops at a database that holds
 * only an unrelated table. The shopping text is not written by build(); it is a constant for the
 * caller to place.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <SQLiteCpp/SQLiteCpp.h>

// A version-1 installation of our own in a documents folder: "database.db" with two
// recipes (structured content with notes and pictures, and the older plain text form),
// "img/" with three pictures and a sub-folder, and the shopping list text.
struct V1Fixture {
  static constexpr const char* kShopping =
      R"({"buyTodoList":[{"type":1,"todoRecipeInfo":{"recipeId":1,"name":"Tomato soup","color":3,)"
      R"("todoFoodList":[{"isDone":false,"name":"tomato","proportion":"3"}]}},)"
      R"({"type":2,"singFoodInfo":{"isDone":true,"name":"milk","proportion":"1L"}}]})";

  // The content names the path it was written to, so each picture differs and a copy can be traced
  // to its source. If the file cannot be opened, nothing is written and no error is raised.
  static void writePicture(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("picture " + path.toUtf8());
  }

  static void build(const QString& root, bool withRecipeTable = true) {
    // Makes the root and "img" on the way; SQLite creates a missing file but not a missing folder.
    QDir().mkpath(root + QStringLiteral("/img/sub"));
    for (const char* name : {"c1.jpg", "s1.jpg", "n1.jpg"})
      writePicture(root + QStringLiteral("/img/") + QString::fromLatin1(name));
    SQLite::Database db(QFile::encodeName(root + QStringLiteral("/database.db")).toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    if (!withRecipeTable) {
      db.exec("CREATE TABLE other (x INTEGER)");
      return;
    }
    db.exec(
        "CREATE TABLE recipe (id INTEGER PRIMARY KEY, recipe_name TEXT, is_todo INTEGER, cover_net_path TEXT,"
        " recipe_description TEXT, people TEXT, cake_size TEXT, content TEXT, experience TEXT, origin_uri TEXT,"
        " last_time TEXT, create_time TEXT, last_modify_date TEXT, is_def_open_web INTEGER, netId INTEGER,"
        " sync_state INTEGER)");
    SQLite::Statement insert(db, "INSERT INTO recipe VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto row = [&](int id, const char* name, int todo, const char* cover, const char* content,
                         const char* experience) {
      // An executed statement must be reset before it is bound again. A reset keeps the old
      // bindings, so the empty columns are bound to NULL explicitly; otherwise row 2 would inherit
      // the cover of row 1.
      insert.reset();
      insert.bind(1, id);
      insert.bind(2, name);
      insert.bind(3, todo);
      if (cover)
        insert.bind(4, cover);
      else
        insert.bind(4);
      insert.bind(5, "a description");
      insert.bind(6, "2");
      insert.bind(7, "20cm");
      insert.bind(8, content);
      if (experience)
        insert.bind(9, experience);
      else
        insert.bind(9);
      insert.bind(10);
      insert.bind(11, "1700000000000");
      insert.bind(12, "1600000000000");
      insert.bind(13, "1700000001000");
      insert.bind(14, 0);
      insert.bind(15, 40 + id);
      insert.bind(16, 1);
      insert.exec();
    };
    row(1, "Tomato soup", 1, "c1.jpg",
        R"({"foodGroupList":[{"groupName":"Main","foodList":[{"name":"tomato","proportion":"3"},)"
        R"({"name":"salt","proportion":"1g"}]}],"markStepList":[{"imageDiskPath":"/v1/img/s1.jpg",)"
        R"("description":"cut"},{"description":"boil"}]})",
        R"({"syncExperienceList":[{"date":1650000000000,"content":"good","imageList":[{"netPath":"n1.jpg"}]},)"
        R"({"date":1650000001000,"content":"better"}]})");
    // As a whole this content is not one JSON value: two arrays with a bare number between them.
    // The null cover and experience take the NULL branches above.
    row(2, "Old bread", 0, nullptr,
        R"([{"isGroup":false,"name":"flour","proportion":"500g"}],8231509,[{"description":"bake"}])", nullptr);
  }
};
