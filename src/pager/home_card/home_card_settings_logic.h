#pragma once

#include "view/services/page_input.h"

#include "app/shell/main_shell_ports.h"
#include "base/service/refresh_hub.h"
#include "controller/buy_todo_controller.h"
#include "controller/recipe_controller.h"
#include "controller/row_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// The plan card's settings page: the day-count code and the recipe display, each stored at
// once and announced so the card follows without leaving the page.
class SetPlanCardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  // Where the change is announced to the plan card.
  Q_PROPERTY(RefreshHub* refreshHub READ refreshHub WRITE setRefreshHub NOTIFY changed)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY changed)
  Q_PROPERTY(int type READ type WRITE setType NOTIFY changed)
  Q_PROPERTY(QStringList labels READ labels CONSTANT)
  Q_PROPERTY(QString indexLabel READ indexLabel NOTIFY changed)
public:
  explicit SetPlanCardLogic(QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the ports and reads the stored settings.
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] RefreshHub* refreshHub() const { return m_hub; }
  void setRefreshHub(RefreshHub* hub);
  [[nodiscard]] int index() const { return m_index; }
  void setIndex(int code);
  [[nodiscard]] int type() const { return m_type; }
  void setType(int type);
  [[nodiscard]] static QStringList labels();
  [[nodiscard]] QString indexLabel() const;
  // The display type of an index: grid for 1, text for anything else.
  static int formInt(qint64 n) { return n == 1 ? 1 : 0; }

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<RefreshHub> m_hub;
  int m_index = 4;
  int m_type = 0;
};

// The shopping card's settings page: by ingredient or by recipe, through the shopping holder.
class SetTodoCardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The session's shopping holder; without one the choice is kept in the settings alone.
  Q_PROPERTY(BuyTodoController* buyTodo READ buyTodo WRITE setBuyTodo NOTIFY changed)
  // Where the choice is kept without a holder.
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(bool isTypeFood READ isTypeFood NOTIFY changed)
public:
  explicit SetTodoCardLogic(QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] BuyTodoController* buyTodo() const { return m_buyTodo; }
  void setBuyTodo(BuyTodoController* holder);
  [[nodiscard]] bool isTypeFood() const;
  // The drop-down's choice; stores it, reloads the list, and the home card follows.
  Q_INVOKABLE void choose(bool typeFood);
  // The usage guide at its section on the shopping list.
  Q_INVOKABLE void openGuide();

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<BuyTodoController> m_buyTodo;
};

// The theme-colour card: the fixed palette and the chosen colour, stored and applied at once.
class ChangeThemeCardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  // Where the new colour is announced to the theme.
  Q_PROPERTY(RefreshHub* refreshHub READ refreshHub WRITE setRefreshHub NOTIFY changed)
  Q_PROPERTY(QVariantList palette READ palette CONSTANT)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
public:
  explicit ChangeThemeCardLogic(QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  // Takes the ports and reads the stored colour.
  void setPorts(MainShellPorts* ports);
  [[nodiscard]] RefreshHub* refreshHub() const { return m_hub; }
  void setRefreshHub(RefreshHub* hub);
  [[nodiscard]] static QList<quint32> paletteColors();
  [[nodiscard]] static QVariantList palette();
  // The stored colour's circle; the first one for a colour outside the palette.
  [[nodiscard]] int selectedIndex() const { return m_selected; }
  // A circle was chosen: stored as 32-bit ARGB and the theme rebuilt. Out of range: nothing.
  Q_INVOKABLE void choose(int index);

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<RefreshHub> m_hub;
  int m_selected = 0;
};

// The starred recipes' page: its rows follow "TAG_TODO_LIST"; the close button unstars.
class CardPagerLogic;

// The card settings page's handle on the card page's logic, handed over by the home page
// in the route's arguments.
class SetHomeCardLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* cardLogic READ cardLogic WRITE setCardLogic NOTIFY changed)
public:
  explicit SetHomeCardLogic(QObject* parent = nullptr);
  SAVORLARK_PAGE_INPUT_TELLS(QObject, cardLogic, setCardLogic, changed)

Q_SIGNALS:
  void changed();

private:
  QPointer<QObject> m_cardLogic;
};

class TodoRecipePagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The session's recipe holder; its starred list is shown and followed.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY changed)
  // Opens a recipe's page.
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY changed REQUIRED)
  Q_PROPERTY(RowListModel* model READ model CONSTANT)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
public:
  explicit TodoRecipePagerLogic(QObject* parent = nullptr);
  [[nodiscard]] MainShellPorts* ports() const { return m_ports; }
  void setPorts(MainShellPorts* ports) {
    m_ports = ports;
    Q_EMIT changed();
  }
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* holder);
  [[nodiscard]] RowListModel* model() { return &m_model; }
  [[nodiscard]] bool isEmpty() const { return m_model.count() == 0; }
  Q_INVOKABLE void reload();
  Q_INVOKABLE void unstar(const QString& uid);
  // The recipe's detail page, as the home page opens it.
  Q_INVOKABLE void openRecipe(const QString& uid);

Q_SIGNALS:
  void changed();

private:
  MainShellPorts* m_ports = nullptr;
  QPointer<RecipeController> m_recipes;
  RowListModel m_model;
};
